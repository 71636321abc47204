/*
 * Runs one handler for both sources of change: the toggled signal serves the user, while SetValue
 * mutes it through changingFromCode_ and calls runClick itself.
 */
#include "ui/ChoiceCheckBox.h"

namespace ui {

ChoiceCheckBox::ChoiceCheckBox(const QString& caption, QWidget* parent)
    : QCheckBox(caption, parent) {
    connect(this, &QCheckBox::toggled, this, [this](bool) {
        if (changingFromCode_ == 0) {
            runClick();
        }
    });
}

void ChoiceCheckBox::SetClickHandler(std::function<void()> handler) {
    click_ = std::move(handler);
}

void ChoiceCheckBox::SetValue(bool ticked) {
    if (ticked == isChecked()) {
        return;
    }
    ++changingFromCode_;
    setChecked(ticked);
    // Lowered before the handler runs, so the signal works again inside it.
    --changingFromCode_;
    runClick();
}

void ChoiceCheckBox::runClick() {
    if (click_) {
        click_();
    }
}

} // namespace ui
