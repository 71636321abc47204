// ChoiceControls: what the catalogue code reads from the window's choice
// controls, the drop-down levels cmbAW (element i - 1 for level i) and the
// list List1 (the last level). The window implements it with its real
// controls and hands it to the code that reads the chosen record; tests hand
// it a fake. Only the current selections are read, nothing is changed.
#pragma once

#include <QString>

class ChoiceControls {
public:
    virtual ~ChoiceControls() = default;

    /// Text of the entry selected in cmbAW element `index` (from 0); empty
    /// when nothing is selected or there is no such element.
    virtual QString SelectedChoiceText(int index) const = 0;

    /// True when List1 has a selected entry.
    virtual bool ListHasSelection() const = 0;

    /// Text of the entry selected in List1; empty when nothing is selected.
    virtual QString SelectedListText() const = 0;
};
