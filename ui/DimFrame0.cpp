/*
 * Lays out and fills the controls with which the user picks a stock item level by level. Levels
 * count from 1 and the boxes from 0; the last level is shown in List1, the others in the
 * drop-downs. FillChoice builds a query for one level, reads its entries and may select one, which
 * runs that control's click handler. ItemSortOrder and ShowAll steer these queries, and the modApp
 * values decide the mode and the number of levels.
 */
#include "ui/DimFrame0.h"

#include "app/SharedState.h"
#include "app/UserLocale.h"
#include "catalogue/ChoiceQueries.h"
#include "ui/Twips.h"
#include "ui/frmMain.h"

#include <optional>

namespace DimFrame0 {

QString ItemSortOrder;
bool ShowAll = false;

namespace {

// The variable exists only so that the registration runs at program start; the callback puts both
// settings back to their first values.
[[maybe_unused]] const bool kStateReset = RegisterStateReset([] {
    ItemSortOrder.clear();
    ShowAll = false;
});

/// Width of each of the frame's two columns.
int columnWidth(int frameWidth) {
    // A frame 6000 wide gives columns of 2900: the left one runs from 50 to 2950, the right one
    // from 3000 to 5900.
    return frameWidth / 2 - 100;
}

// Null stands for a level without a drop-down; callers test for it instead of checking the range.
ui::ChoiceComboBox* dropDown(const std::array<ui::ChoiceComboBox*, 4>& levels, int index) {
    return index >= 0 && index < static_cast<int>(levels.size()) ? levels[index] : nullptr;
}

/// Index of the first entry whose text is exactly `text`; -1 when none.
template <class Control> int firstEntry(const Control& control, const QString& text) {
    for (int i = 0; i < control.ListCount(); ++i) {
        if (control.List(i) == text) {
            return i;
        }
    }
    return -1;
}

} // namespace

void LayoutChoiceFrame(ui::frmMain& form) {
    const QRect frame = Twips::Geometry(*form.Frame1[0]);
    const int W = frame.width();
    const int H = frame.height();
    const int column = columnWidth(W);
    const int dropDowns = static_cast<int>(form.cmbAW.size());

    // With neither mode on there is nothing to choose, so the controls are hidden and a prompt is
    // left in LastMessage.
    if (!modApp::IsPartMode && !modApp::IsSheetMetalMode) {
        for (int i = 0; i < dropDowns; ++i) {
            form.lblAW[i]->setVisible(false);
            form.cmbAW[i]->setVisible(false);
        }
        for (QWidget* control : std::initializer_list<QWidget*>{
                 form.txtBemerkungen, form.lblLänge, form.txtLänge, form.lblList, form.List1,
                 form.chkShowAll, form.cmbBiegewerte}) {
            control->setVisible(false);
        }
        // A choice left in the hidden list would still be read as the chosen
        // record.
        form.List1->Clear();
        modApp::LastMessage = QStringLiteral("Blech oder Bibliotheksteil auswählen");
        return;
    }

    const int levels = modApp::ChoiceCount;
    for (int i = 0; i < dropDowns; ++i) {
        QLabel& label = *form.lblAW[i];
        ui::ChoiceComboBox& box = *form.cmbAW[i];
        // With 4 levels the boxes 0 to 2 show levels 1 to 3, List1 shows level 4, and box 3 is
        // hidden.
        if (i > levels - 2) {
            // A level the stock type does not have: nothing stale stays in sight.
            label.setVisible(false);
            box.setVisible(false);
            continue;
        }
        label.setVisible(true);
        // Each level takes 620: labels start at 200, 820 and 1440, their boxes 270 lower at 470,
        // 1090 and 1710.
        Twips::SetGeometry(label, QRect(50, 200 + 620 * i, column, 230));
        if (i + 1 <= modApp::ChoiceTable.Count()) {
            label.setText(modApp::ChoiceTable(i + 1).Caption);
        }
        box.setVisible(true);
        Twips::SetLeft(box, 50);
        Twips::SetTop(box, 470 + 620 * i);
        Twips::SetWidth(box, column);
    }

    const int windowWidth = Twips::OuterSize(form).width();
    form.txtBemerkungen->setVisible(true);
    Twips::SetGeometry(*form.txtBemerkungen, QRect(0, H + 50, windowWidth - 120, 450));

    form.lblList->setVisible(true);
    Twips::SetGeometry(*form.lblList, QRect(W / 2, 200, column, 230));
    if (levels >= 1 && levels <= modApp::ChoiceTable.Count()) {
        form.lblList->setText(modApp::ChoiceTable(levels).Caption);
    }

    form.List1->setVisible(true);
    // The list ends at H - 630, just above the label at H - 600; the field below that starts at H
    // - 350. Changing one of these heights means adjusting the others.
    Twips::SetGeometry(*form.List1, QRect(W / 2, 470, column, H - 1100));

    form.lblLänge->setVisible(true);
    Twips::SetGeometry(*form.lblLänge, QRect(W / 2, H - 600, column, 230));

    // The length field and the bend box share one place, so exactly one of them is visible.
    if (modApp::IsPartMode) {
        form.lblLänge->setText(modApp::LengthVariableName);
        form.txtLänge->setVisible(true);
        Twips::SetGeometry(*form.txtLänge, QRect(W / 2, H - 350, column, 300));
        form.cmbBiegewerte->setVisible(false);
    } else {
        form.lblLänge->setText(QStringLiteral("Biegeeinstellung"));
        form.cmbBiegewerte->setVisible(true);
        Twips::SetLeft(*form.cmbBiegewerte, W / 2);
        Twips::SetTop(*form.cmbBiegewerte, H - 350);
        Twips::SetWidth(*form.cmbBiegewerte, column);
        form.txtLänge->setVisible(false);
    }

    form.chkShowAll->setVisible(true);
    Twips::SetGeometry(*form.chkShowAll, QRect(50, H - 300, column, 250));

    // Comes last because a changed tick runs the check box's click handler at once, and by then
    // the controls are in place.
    form.chkShowAll->SetValue(!modApp::ItemReleased);
}

void ClearChoices(ui::frmMain& form) {
    // Stops at the last level's predecessor, since that last level lives in List1. Clearing runs
    // no click handler.
    for (int i = 0; i <= modApp::ChoiceCount - 2; ++i) {
        if (ui::ChoiceComboBox* box = dropDown(form.cmbAW, i)) {
            box->Clear();
        }
    }
    form.List1->Clear();
}

void LoadItemSortOrder() {
    // Fills made before this call keep the old order, so it belongs before FillChoice.
    ItemSortOrder = ChoiceQueries::ReadItemSortOrder(ItemSortOrder);
}

// Returns false when the level has no control, the entries cannot be read or the stored value is
// not among them. In the last case the new entries are already in the control, with none selected.
bool FillChoice(ui::frmMain& form, int16_t index, bool preselect) {
    const int16_t level = index + 1;
    const bool last = level == modApp::ChoiceCount;
    ui::ChoiceComboBox* box = last ? nullptr : dropDown(form.cmbAW, index);
    if (!last && !box) {
        return false;
    }
    const QString sql =
        ChoiceQueries::BuildChoiceQuery(form, level, preselect, ItemSortOrder, ShowAll);
    const std::optional<QStringList> entries =
        ChoiceQueries::ReadChoiceEntries(sql, last, ItemSortOrder);
    // Read before anything is cleared, so a failed read leaves the old entries and selection
    // standing.
    if (!entries) {
        return false;
    }
    if (last) {
        form.List1->Clear();
        for (const QString& entry : *entries) {
            form.List1->AddItem(entry);
        }
    } else {
        box->Clear();
        for (const QString& entry : *entries) {
            box->AddItem(entry);
        }
    }

    if (preselect) {
        // On the last level without a stored item the list is filled, nothing is selected and the
        // call still succeeds.
        if (!last || modApp::StoredItemFound) {
            // The stored value, every character and the letter case counting.
            const QString stored = modApp::ChoiceTable(level).Value;
            const int found = last ? firstEntry(*form.List1, stored) : firstEntry(*box, stored);
            if (found < 0) {
                modApp::LastMessage = QStringLiteral("Datensatz nicht gefunden");
                return false;
            }
            if (last) {
                // Clear has left nothing selected, so this is a change and runs the click handler
                // even when the same entry was selected before.
                form.List1->SetListIndex(found);
            } else {
                box->SetListIndex(found);
            }
        }
    } else if (!last && box->ListCount() > 0) {
        // Without a stored value a drop-down takes its first entry, while the last level's list
        // waits for the user's choice.
        box->SetListIndex(0);
    }
    return true;
}

void ShowItemRemark(ui::frmMain& form) {
    const std::optional<QString> remark = ChoiceQueries::ReadItemRemark(form, ShowAll);
    // No result leaves the shown remark alone; an empty remark clears it.
    if (!remark) {
        return;
    }
    if (remark->isEmpty()) {
        form.txtBemerkungen->clear();
    } else {
        form.txtBemerkungen->setPlainText(*remark);
    }
}

void FillBendChoices(ui::frmMain& form) {
    ui::ChoiceComboBox& list = *form.cmbBiegewerte;
    // Emptied first, so each early return below leaves no bend settings from an earlier thickness.
    list.Clear();
    const int level = modApp::ThicknessLevel;
    // The thickness is read from a drop-down, so its level must lie before the last one: with 4
    // levels, 1 to 3.
    if (level < 1 || level >= modApp::ChoiceCount || !dropDown(form.cmbAW, level - 1) ||
        !modApp::BendTable) {
        return;
    }
    double thickness = 0;
    if (!UserLocale::ParseDouble(form.cmbAW[level - 1]->Text(), thickness)) {
        return;
    }
    const ChoiceQueries::BendChoices choices = ChoiceQueries::BendChoicesFor(thickness);
    for (const ChoiceQueries::BendChoice& choice : choices.Entries) {
        // The ID travels as item data, so a selected entry can be identified without its text.
        list.AddItem(choice.Bezeichnung, choice.ID);
    }
    // A negative value means no preselection; otherwise selecting the entry runs the box's click
    // handler.
    if (choices.Selected >= 0) {
        list.SetListIndex(choices.Selected);
    }
}

} // namespace DimFrame0
