// ChoiceListBox: a single-selection list box with the window's event rule.
// Selecting an entry from code runs the click handler at once, before
// SetListIndex returns, but only when the selection really changes; adding
// and removing entries never runs it. A user's click or key that changes the
// selection runs the same handler. The selection is the selected entry, not
// the toolkit's keyboard cursor (which may rest on an entry nobody chose).
#pragma once

#include <QListWidget>

#include <functional>

namespace ui {

class ChoiceListBox : public QListWidget {
public:
    explicit ChoiceListBox(QWidget* parent = nullptr);

    void SetClickHandler(std::function<void()> handler);

    /// Adds an entry at the end; the selection stays as it was.
    void AddItem(const QString& text);
    /// Removes every entry; afterwards nothing is selected.
    void Clear();

    int ListCount() const { return count(); }
    /// Index of the selected entry, -1 when none.
    int ListIndex() const;
    /// Selects entry `index` (-1: none); runs the click handler when that
    /// changes the selection.
    void SetListIndex(int index);
    /// Text of the selected entry; empty when none.
    QString Text() const;
    /// Text of entry `index`; empty outside the entries.
    QString List(int index) const;

protected:
    /// A list box keeps its selection against the user too: a click beside
    /// the entries, or a Ctrl-click on the selected one, deselects nothing.
    QItemSelectionModel::SelectionFlags
    selectionCommand(const QModelIndex& index, const QEvent* event = nullptr) const override;

private:
    void runClick();

    std::function<void()> click_;
    int changingFromCode_ = 0;
};

} // namespace ui
