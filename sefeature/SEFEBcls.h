// SEFEBcls: the stock-feature controller that the main window holds. Its
// operations are what the window calls: attaching to the CAD application,
// fixing and first dimension write of a new stock part, the first stage of
// the "do" command, the property pass and the feature check. It owns the CAD
// object SE (SEGetFeatcls), passes SE's AppEnd on as its own AppEnd, and
// refreshes the window through MainWindowAccess after an assembly selection
// change.
//
// A forwarding operation returns true exactly when the inner one does; with
// no SE (before GetFEB_Type or after ClearSE) it returns false. User-interface
// thread only.
#pragma once

#include "sefeature/ClassEvent.h"
#include "sefeature/SEGetFeatcls.h"
#include "seservices/automation/BusConnection.h"

#include <QString>

#include <memory>
#include <optional>

class MainWindowAccess;

class SEFEBcls {
public:
    /// `window` must outlive the controller.
    explicit SEFEBcls(MainWindowAccess& window);
    ~SEFEBcls();
    SEFEBcls(const SEFEBcls&) = delete;
    SEFEBcls& operator=(const SEFEBcls&) = delete;

    /// The CAD application left the state in which the window can work. A
    /// handler may release the controller.
    ClassEvent<> AppEnd;

    /// The hold of one "do" command, from its start to its end. While it
    /// lives, the CAD application's events wait and then come in their
    /// order: a selection change raised while "do" lets pending events run
    /// (in the density step) would refresh the window and move the target in
    /// the middle of the command. And the command's writes go to the target
    /// document and with the property definitions that were current when it
    /// began. It may outlive the controller (the command releases it when it
    /// ends the program).
    class DoCommand {
    public:
        explicit DoCommand(SEFEBcls& controller);
        DoCommand(const DoCommand&) = delete;
        DoCommand& operator=(const DoCommand&) = delete;

    private:
        cadbus::BusConnection::HeldEvents held_;
        std::shared_ptr<const SEGetFeatcls::CommandTarget> target_;
    };

    /// Creates SE (replacing an earlier one) and attaches. False shows
    /// "Solid Edge öffnen" on panel 1, except after an unexpected failure.
    bool GetFEB_Type();
    bool FixFeature();
    bool WriteDimensions();
    /// Writes the bend record selected in cmbBiegewerte, or only the thickness
    /// of the thickness level when the list is empty. False when there is
    /// nothing to write (no selected entry, no thickness, no bend table).
    bool WriteBiegeWerteInSE();
    /// First stage of "do": length box, chosen record, dimensions or bend
    /// values, density. False with the reason in LastMessage, and nothing
    /// written, when neither part nor sheet-metal mode is set or the length
    /// box holds no number (the box then gets the focus); a failed density
    /// write leaves its message and the result true.
    bool SetNewDim();
    bool SetNewProp();
    /// Fixes the stock feature of a part not yet fixed and logs it. The
    /// callers do not look at the result.
    bool FixPart();
    /// First dimension write of a part without a stored record, logged on
    /// success. The callers do not look at the result.
    bool WritePartDim();
    /// Empties the assembly's selection set; false without an assembly.
    bool ClearSelection();
    /// Clears SE and releases it.
    void ClearSE();
    bool CheckSEFeatures();
    /// Installs the program's button in the CAD application through SE
    /// (SEGetFeatcls::LoadMakro); nothing without SE.
    void LoadMakro();

    /// What "do" would write now, for the preview: the plan, or the reason
    /// there is none (no target, no number in the length box, no record or
    /// bend value chosen).
    struct Preview {
        std::optional<PlannedWrites::Plan> plan;
        QString problem;
    };
    /// The plan of "do" for the record chosen in the window and the length
    /// box, read from the current target. Writes nothing; LastMessage stays
    /// as it was.
    Preview PreviewDo();

    void SE_AppEnd();
    /// The refresh after an assembly selection change, with IsRefreshing set
    /// for its whole run. A recognised part whose stock type cannot be loaded
    /// is left as it is (neither fixed nor written): the levels are emptied
    /// and the load's message shows on the status bar.
    void SE_SelChanged(bool bPart);

    /// The CAD object, or null before GetFEB_Type and after ClearSE.
    SEGetFeatcls* CadObject() const { return SE.get(); }

private:
    /// The window's bend choice: the record selected in the bend list, or
    /// the thickness of the thickness level when the list is empty.
    struct WindowBend {
        std::shared_ptr<SEBlechItemcls> record;
        QString thickness;
    };
    /// Empty when there is nothing to write (see WriteBiegeWerteInSE).
    /// Throws when the selected bend record is not in the bend table.
    std::optional<WindowBend> windowBend() const;

    MainWindowAccess& window_;
    std::unique_ptr<SEGetFeatcls> SE;
};
