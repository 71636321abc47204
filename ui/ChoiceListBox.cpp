/*
 * Wraps the list widget so that one handler hears of changed selections. The selection signal
 * serves the user; code raises changingFromCode_ to mute it, and SetListIndex calls the handler
 * itself afterwards. Index and text are read from the selection, never from the current row.
 */
#include "ui/ChoiceListBox.h"

namespace ui {

ChoiceListBox::ChoiceListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        if (changingFromCode_ == 0) {
            runClick();
        }
    });
}

void ChoiceListBox::SetClickHandler(std::function<void()> handler) {
    click_ = std::move(handler);
}

void ChoiceListBox::AddItem(const QString& text) {
    ++changingFromCode_;
    addItem(text);
    --changingFromCode_;
}

void ChoiceListBox::Clear() {
    ++changingFromCode_;
    clear();
    --changingFromCode_;
}

int ChoiceListBox::ListIndex() const {
    const QList<QListWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : row(selected.front());
}

void ChoiceListBox::SetListIndex(int index) {
    if (index < -1 || index >= count()) {
        index = -1;
    }
    // An entry that has only the keyboard cursor is not selected yet, so choosing it still counts
    // as a change.
    if (index == ListIndex()) {
        return;
    }
    ++changingFromCode_;
    if (index < 0) {
        clearSelection();
    } else {
        // Moves the cursor and the selection together, replacing the earlier selection.
        setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    }
    --changingFromCode_;
    runClick();
}

QString ChoiceListBox::Text() const {
    const int index = ListIndex();
    return index < 0 ? QString() : item(index)->text();
}

QString ChoiceListBox::List(int index) const {
    const QListWidgetItem* entry = item(index);
    return entry ? entry->text() : QString();
}

// Lets through only commands that select an entry. Clear, Deselect or Toggle lack the Select flag
// and become NoUpdate, so the user can move the selection but not remove it.
QItemSelectionModel::SelectionFlags ChoiceListBox::selectionCommand(const QModelIndex& index,
                                                                    const QEvent* event) const {
    const QItemSelectionModel::SelectionFlags flags = QListWidget::selectionCommand(index, event);
    if (!index.isValid() || !(flags & QItemSelectionModel::Select)) {
        return QItemSelectionModel::NoUpdate;
    }
    return flags;
}

void ChoiceListBox::runClick() {
    if (click_) {
        click_();
    }
}

} // namespace ui
