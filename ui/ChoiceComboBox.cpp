/*
 * Wraps the combo box so that one handler hears of changed selections. Changes made here raise
 * changingFromCode_, which mutes the index signal; SetListIndex then calls the handler itself,
 * while AddItem and Clear stay silent.
 */
#include "ui/ChoiceComboBox.h"

#include <QWheelEvent>

namespace ui {

ChoiceComboBox::ChoiceComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    // Unlike the toolkit's default for combo boxes, this gives no focus by wheel, on which
    // wheelEvent relies.
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QComboBox::currentIndexChanged, this, [this](int) {
        if (changingFromCode_ == 0) {
            runClick();
        }
    });
}

void ChoiceComboBox::SetClickHandler(std::function<void()> handler) {
    click_ = std::move(handler);
}

void ChoiceComboBox::AddItem(const QString& text, std::optional<int32_t> itemData) {
    ++changingFromCode_;
    const int before = currentIndex();
    if (itemData) {
        addItem(text, QVariant::fromValue(*itemData));
    } else {
        addItem(text);
    }
    // Undoes the toolkit's selection of the first entry added to an empty box, where the index
    // before was -1.
    setCurrentIndex(before);
    --changingFromCode_;
}

void ChoiceComboBox::Clear() {
    ++changingFromCode_;
    clear();
    --changingFromCode_;
}

void ChoiceComboBox::SetListIndex(int index) {
    if (index < -1 || index >= count()) {
        index = -1;
    }
    // Compared after the range check: index 7 of 3 entries counts as -1 and runs nothing when none
    // is selected.
    if (index == currentIndex()) {
        return;
    }
    ++changingFromCode_;
    setCurrentIndex(index);
    --changingFromCode_;
    runClick();
}

QString ChoiceComboBox::Text() const {
    return currentIndex() < 0 ? QString() : currentText();
}

std::optional<int32_t> ChoiceComboBox::ItemData(int index) const {
    if (index < 0 || index >= count()) {
        return std::nullopt;
    }
    const QVariant data = itemData(index);
    if (!data.isValid()) {
        return std::nullopt;
    }
    return data.value<int32_t>();
}

void ChoiceComboBox::wheelEvent(QWheelEvent* event) {
    if (!hasFocus()) {
        // Left to the parent, which scrolls or ignores it.
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

void ChoiceComboBox::runClick() {
    if (click_) {
        click_();
    }
}

} // namespace ui
