// MainWindowAccess: what the stock-feature controller needs from the main
// window. The controller reads the choice controls (to read the chosen
// record), the length box txtLänge and the bend list cmbBiegewerte, and after
// an assembly selection change asks the window to refill itself through the
// window's own routines. The window implements this with its real controls;
// tests hand in a fake that records the calls in order. The window's flags
// (refreshing, "Alle einblenden") are reached only through here.
//
// Every routine runs on the user-interface thread and returns only when its
// work (including any click handling it raises) is done.
#pragma once

#include "catalogue/ChoiceControls.h"

#include <QString>

#include <cstdint>
#include <optional>

class MainWindowAccess : public ChoiceControls {
public:
    ~MainWindowAccess() override = default;

    /// Empties every choice level.
    virtual void ClearChoices() = 0;
    /// Lays out the choice frame for the current stock type and mode; hides
    /// the frame's controls when neither mode is set.
    virtual void LayoutChoiceFrame() = 0;
    /// Reads the sort order of the current stock type.
    virtual void LoadItemSortOrder() = 0;
    /// Fills choice level `index` (from 0), preselecting the stored value when
    /// `preselect` is true. False leaves the reason in LastMessage.
    virtual bool FillChoice(int index, bool preselect) = 0;
    /// Rebuilds the bend-value list for the chosen thickness.
    virtual void FillBendChoices() = 0;
    /// Shows the remark of the chosen catalogue row.
    virtual void ShowItemRemark() = 0;
    /// Empties the remarks box.
    virtual void ClearItemRemark() = 0;
    /// Shows `text` on status-bar panel `panel` (1 is the message panel).
    virtual void ShowStatus(const QString& text, int panel) = 0;

    /// Text of the length box txtLänge (millimetres as the user typed them).
    virtual QString LengthBoxText() const = 0;
    virtual void SetLengthBoxText(const QString& text) = 0;
    /// Gives the length box the focus with its whole text selected, so that
    /// the user can type the length again.
    virtual void FocusLengthBox() = 0;

    /// Number of entries of the bend list cmbBiegewerte.
    virtual int BendChoiceCount() const = 0;
    /// Item data (the bend record's ID) of the selected entry of
    /// cmbBiegewerte; none when nothing is selected.
    virtual std::optional<int32_t> SelectedBendItemData() const = 0;

    /// Marks the window as being refilled (its click handlers then do
    /// nothing) or no longer; see RefreshScope.
    virtual void SetRefreshing(bool refreshing) = 0;
    /// Makes the choice levels offer the rows that are not released too, as
    /// a check of "Alle einblenden" does, without refilling them.
    virtual void SetShowAll(bool showAll) = 0;
};

/// Marks `window` as being refilled for the life of the scope, and no longer
/// at its end, also when the scope is left by an exception.
class RefreshScope {
public:
    explicit RefreshScope(MainWindowAccess& window) : window_(window) {
        window_.SetRefreshing(true);
    }
    ~RefreshScope() { window_.SetRefreshing(false); }
    RefreshScope(const RefreshScope&) = delete;
    RefreshScope& operator=(const RefreshScope&) = delete;

private:
    MainWindowAccess& window_;
};
