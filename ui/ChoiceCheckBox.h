// ChoiceCheckBox: a check box with the window's event rule. Changing its
// state from code runs the click handler at once, before SetValue returns,
// but only when the state really changes; a user's click runs the same
// handler.
#pragma once

#include <QCheckBox>

#include <functional>

namespace ui {

class ChoiceCheckBox : public QCheckBox {
public:
    explicit ChoiceCheckBox(const QString& caption, QWidget* parent = nullptr);

    void SetClickHandler(std::function<void()> handler);

    /// True when ticked.
    bool Value() const { return isChecked(); }
    /// Ticks or clears the box; runs the click handler when the state changes.
    void SetValue(bool ticked);

private:
    void runClick();

    std::function<void()> click_;
    int changingFromCode_ = 0;
};

} // namespace ui
