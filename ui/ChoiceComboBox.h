// ChoiceComboBox: a drop-down list (no free text) with the window's event
// rule. Selecting an entry from code runs the click handler at once, before
// SetListIndex returns, but only when the selection really changes; adding
// and removing entries never runs it and never selects anything (the toolkit
// would select the first entry added). A user's choice that changes the
// selection runs the same handler. The toolkit's own index signals are used
// only inside; nothing else may connect to them.
//
// Each entry may carry item data, a 32-bit integer.
#pragma once

#include <QComboBox>

#include <cstdint>
#include <functional>
#include <optional>

namespace ui {

class ChoiceComboBox : public QComboBox {
public:
    explicit ChoiceComboBox(QWidget* parent = nullptr);

    /// The click handler (none at first: then nothing runs).
    void SetClickHandler(std::function<void()> handler);

    /// Adds an entry at the end; the selection stays as it was.
    void AddItem(const QString& text, std::optional<int32_t> itemData = std::nullopt);
    /// Removes every entry; afterwards nothing is selected.
    void Clear();

    int ListCount() const { return count(); }
    /// Index of the selected entry, -1 when none.
    int ListIndex() const { return currentIndex(); }
    /// Selects entry `index` (-1: none); runs the click handler when that
    /// changes the selection. An index outside the entries selects none.
    void SetListIndex(int index);
    /// Text of the selected entry; empty when none.
    QString Text() const;
    /// Text of entry `index`; empty outside the entries.
    QString List(int index) const { return itemText(index); }
    /// Item data of entry `index`; none when it has none or there is no such entry.
    std::optional<int32_t> ItemData(int index) const;

protected:
    /// The wheel changes the selection only of a box that has the focus: one
    /// passing under the mouse keeps the user's choice (the wheel gives no
    /// focus either).
    void wheelEvent(QWheelEvent* event) override;

private:
    void runClick();

    std::function<void()> click_;
    int changingFromCode_ = 0;
};

} // namespace ui
