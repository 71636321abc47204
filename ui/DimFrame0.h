// DimFrame0: the choice frame of the main window: the layout pass that shows,
// places and captions the choice controls for the current stock type and
// mode, emptying the levels, and filling the cascade of levels, the remark of
// the chosen row and the bend-value list from the catalogue's answers
// (catalogue/ChoiceQueries.h, which builds and runs the queries).
#pragma once

#include <QString>

#include <cstdint>

namespace ui {
class frmMain;
}

namespace DimFrame0 {

/// SORT of the current stock type: the order of the last level's entries.
extern QString ItemSortOrder;
/// "Alle einblenden": the levels offer rows that are not released too.
extern bool ShowAll;

/// Shows and places the controls of the current stock type (or hides them
/// all, empties the list and leaves "Blech oder Bibliotheksteil auswählen" in
/// LastMessage, when neither mode is set); sets the check box from ItemReleased last, which
/// runs its click handling when the state changes. Never fails.
void LayoutChoiceFrame(ui::frmMain& form);
/// Empties the drop-down levels 1 to ChoiceCount - 1 and the list.
void ClearChoices(ui::frmMain& form);
/// Reads SORT of the current stock type into ItemSortOrder; keeps the old
/// order when there is none.
void LoadItemSortOrder();
/// Fills level index `index` (0 to ChoiceCount - 1) and selects the stored
/// value (`preselect`) or the first entry. False when the query finds no
/// rows or fails (the control keeps its entries), or, with "Datensatz nicht
/// gefunden" in LastMessage, when the stored value is not offered.
bool FillChoice(ui::frmMain& form, int16_t index, bool preselect);
/// Shows the remark of the row the controls designate; keeps the old text
/// when there is no such row or no condition can be formed.
void ShowItemRemark(ui::frmMain& form);
/// Fills cmbBiegewerte with the bend records of the chosen thickness and
/// preselects the part's record, else the thickness's default. Empty when no
/// thickness is chosen, the setting names no drop-down level or there are
/// no bend values.
void FillBendChoices(ui::frmMain& form);

} // namespace DimFrame0
