// SEGetFeatcls: the stock feature's side of the CAD application. It holds
// every reference into the CAD application (application, documents,
// selection, features, variables), follows the application's and the
// assembly's events and passes them on as its own events AppEnd and
// SelChanged, identifies the stock item of the target document, fixes the
// stock feature's sketch once, and writes dimensions, length, density, bend
// values and document properties into the target.
//
// All work goes through the late-bound automation layer; every operation
// catches the automation and conversion errors at its own boundary and
// reports false as its contract says. Writes made before a failure are never
// undone. The shared state of app/SharedState.h is read and written directly.
// User-interface thread only.
#pragma once

#include "app/Variant.h"
#include "sefeature/ClassEvent.h"
#include "sefeature/PlannedWrites.h"
#include "seservices/automation/Automation.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class SEPropcls;
class SEPropColcls;
class SEBlechItemcls;

class SEGetFeatcls {
public:
    SEGetFeatcls();
    ~SEGetFeatcls();
    SEGetFeatcls(const SEGetFeatcls&) = delete;
    SEGetFeatcls& operator=(const SEGetFeatcls&) = delete;

    /// The CAD application has left the state in which the window can work.
    ClassEvent<> AppEnd;
    /// The assembly selection changed; the argument (bPart) is true when the
    /// new selection was recognised.
    ClassEvent<bool> SelChanged;

    // --- Attaching and events ----------------------------------------------

    /// Attaches to the running CAD application and identifies the target of
    /// the active document: a part with exactly one model, a sheet-metal part,
    /// or the part selected in an assembly. Subscribes to the application's
    /// events for those three document types and, for an assembly, to its
    /// document events; subscriptions stay when the identification fails.
    /// False when nothing runs, for any other document type, or when the
    /// target is not recognised.
    bool GetFEB();

    /// Releases the stock feature, the occurrence, the target document, the
    /// application-event subscription and the application.
    void Clear();

    /// Attaches to the running CAD application without following any of its
    /// events, for work on documents that are not the window's target (the
    /// check of a whole assembly): the assembly document when the active
    /// document is one. False when nothing runs or the active document is no
    /// assembly.
    bool AttachToAssembly();
    /// Makes `document` the target and identifies its stock item as a
    /// selected one is: a part (GetPartKey, part mode) or a sheet-metal part
    /// (GetPsmKey, sheet-metal mode). False for any other document type, a
    /// part without a stock set, or a failure; neither mode is set then.
    bool IdentifyDocument(const automation::ObjectPtr& document);

    void SEAPPEv_AfterActiveDocumentChange(const Variant& theDocument);
    /// Empties LastMessage, then raises AppEnd.
    void SEAPPEv_BeforeEnvironmentDeactivate(const Variant& theEnvironment);
    /// Identifies the new selection and raises SelChanged with the result.
    void SEDocEv_SelectSetChanged(const Variant& SelectSet);

    // --- Identification ------------------------------------------------------

    /// Empties the assembly's selection set (which raises SelectSetChanged).
    /// False when there is no assembly or the CAD application fails.
    bool ClearSelectSet();
    /// Identifies the single object selected in the assembly. True for a
    /// recognised part or sheet-metal part (its mode set), and for a selected
    /// object that leads to no occurrence (neither mode set); false for no or
    /// several selected objects, a sub-assembly, an unrecognised part or any
    /// failure.
    bool GetSelSet();
    /// Reads the stock type, fixed state, stored record and length of the
    /// part ActiveDoc. False when its first feature carries no stock set.
    bool GetPartKey();
    /// Reads the stored record and bend record of the sheet-metal part
    /// ActiveDoc from its table "Blechwerte". False only when a stored text is
    /// no number or the CAD application fails.
    bool GetPsmKey();
    /// True when every feature of the first model is in order (or there is no
    /// model); false for a feature out of order or any failure.
    bool CheckFeat();

    // --- Attribute set and fixing ---------------------------------------------

    /// Writes `AttValue`, converted by the attribute's own type code, into
    /// attribute `AttName` of set `AttSetName` of the stock feature. A missing
    /// set is added empty and the call fails; a missing attribute is never
    /// added. Never throws.
    bool SetAtt(const QString& AttSetName, const QString& AttName, const Variant& AttValue);
    /// Places and fixes the first marked element of each profile of the stock
    /// feature and sets "IsFixed". False on any failure; profiles fixed before
    /// it stay fixed and "IsFixed" is then not set.
    bool GetBodyFeature();

    // --- Dimensions and length ----------------------------------------------

    /// Links every dimension of the current stock type and the length, then
    /// stores CurrentItemId in "Default". The batch flag is always set back.
    bool WriteVarDim();
    /// Links the first dimension marked `DimName` to a new variable of that
    /// name with value `DimVal`, and clears its marker. False when no
    /// dimension carries the marker.
    bool WriteDim(const QString& DimName, double DimVal);
    /// Turns the dimension marked with the length-variable name into the
    /// length variable and reads CurrentLength from it.
    bool WriteAbmass();
    /// Reads CurrentLength from the length variable. Throws on failure.
    void GetAbmass();
    /// Writes the chosen record's dimension values and CurrentLength, runs the
    /// command after variable writes and stores ChosenItemId in "Default":
    /// the dimension step of the plan of the loaded record, carried out.
    bool SetNewValues();
    /// Carries out the dimension, length and record entries of `entries` (as
    /// PlannedWrites::PlanDimensions gives them) in their order.
    bool SetNewValues(const std::vector<PlannedWrites::Entry>& entries);

    // --- Density and bend values ----------------------------------------------

    /// Hands CurrentDensity to the CAD application: to the physical-property
    /// computation of the first model, or to the density variable(s) of a
    /// document without models.
    bool WriteDichte();
    /// The same with the density of a density entry.
    bool WriteDichte(const PlannedWrites::Entry& entry);
    /// Writes thickness, radius and factor of `PSMItem` (when `bWriteDim`),
    /// or only the thickness `sBS` (millimetres as text), runs the property
    /// pass and stores the record IDs in the table "Blechwerte". The result is
    /// that of the property pass; on a failure LastMessage gets "Fehler beim
    /// Schreiben der Biegeeinstellungen" unless it already holds a message.
    bool WriteBiegeWerte(const std::shared_ptr<SEBlechItemcls>& PSMItem, const QString& sBS,
                         bool bWriteDim);
    /// The same for a bend choice (PlannedWrites::BendFrom); empty fails as a
    /// missing record or an unreadable thickness does. Bend values are
    /// written where their entries change; a value that cannot be read fails
    /// the write.
    bool WriteBiegeWerte(const std::optional<PlannedWrites::BendChoice>& choice);

    // --- Properties ------------------------------------------------------------

    /// Writes or removes every catalogue-defined document property in order.
    /// On a failure LastMessage names the definition being handled.
    bool SetNewProps();
    /// Carries out the property entries of `entries` in order.
    bool SetNewProps(const std::vector<PlannedWrites::Entry>& entries);

    // --- Planned writes ---------------------------------------------------------------

    /// The document and stock feature the writes go to: the running "do"
    /// command's, or the current target.
    PlannedWrites::Target WriteTarget() const;
    /// Every planned write of `request` into WriteTarget(); writes nothing.
    PlannedWrites::Plan PlanWrites(const PlannedWrites::Request& request) const;

    // --- The "do" command's target ------------------------------------------------

    /// What the "do" command writes into, taken once at its start.
    struct CommandTarget {
        automation::ObjectPtr document;
        automation::ObjectPtr stockFeature;
        std::shared_ptr<SEPropColcls> definitions;
    };
    /// Takes the target document, its stock feature and PropertyDefinitions
    /// as they are now. While the result lives, the writes of "do"
    /// (SetNewValues, WriteDichte, WriteBiegeWerte, SetNewProps) and CheckFeat
    /// go to them, whatever a selection change makes current meanwhile; the
    /// refresh after a selection change keeps working on the new target.
    std::shared_ptr<const CommandTarget> TakeCommandTarget();

    // --- Installation ------------------------------------------------------------

    /// Adds or updates the program's button on the CAD application's command
    /// bar (modAddIcon::AddMacroButton with the application held here, the
    /// program file's name as the command and the button's two texts).
    /// Silent; with no application nothing is installed.
    void LoadMakro();

    // --- Read access for the controller and tests -------------------------------

    const automation::ObjectPtr& AssemblyDocument() const { return AsmDoc; }
    const automation::ObjectPtr& TargetDocument() const { return ActiveDoc; }
    const automation::ObjectPtr& SelectedOccurrence() const { return SelOccurrence; }
    const automation::ObjectPtr& SelectedReference() const { return SelReference; }
    const std::array<double, 2>& RootOffsetValues() const { return RootOffset; }
    bool ApplicationEventsSubscribed() const { return SEAPPEv.Active(); }
    bool DocumentEventsSubscribed() const { return SEDocEv.Active(); }

private:
    /// Computes RootOffset from the first non-global reference plane and
    /// warns when its root point lies off the XZ plane. Throws on failure.
    void GetRefPlaneOffset();

    /// Lists the document's variables and dimensions and holds in
    /// CurrentDimension the first dimension whose marker text is exactly
    /// `marker` (letter case counts). False, with nothing held, when no
    /// dimension carries it. Throws on failure.
    bool holdMarkedDimension(const automation::ObjectPtr& variables, const QString& marker);
    /// Holds the dimension marked `marker`, lets `link` link it (with the
    /// document's variables), then clears its marker. False when no
    /// dimension carries the marker or a call fails.
    bool linkMarkedDimension(const QString& marker,
                             const std::function<void(const automation::ObjectPtr&)>& link);
    /// The target of the running "do" command, or ActiveDoc without one.
    automation::ObjectPtr commandDocument() const;
    /// The stock feature of the running "do" command, or StockFeature.
    automation::ObjectPtr commandFeature() const;
    /// The definitions of the running "do" command, or PropertyDefinitions.
    std::shared_ptr<SEPropColcls> commandDefinitions() const;
    /// SetAtt on the attribute sets of `feature`.
    bool setAttOn(const automation::ObjectPtr& feature, const QString& AttSetName,
                  const QString& AttName, const Variant& AttValue);
    void subscribeApplicationEvents();
    void subscribeDocumentEvents();
    /// The first model of ActiveDoc.
    automation::ObjectPtr firstModel() const;
    /// Sets the application's batch flag back to false; a failure here is
    /// swallowed because it only runs on the way out of a failed write.
    void resetBatchFlag() noexcept;

    automation::ObjectPtr SEApp;
    automation::ObjectPtr AsmDoc;
    automation::ObjectPtr SelOccurrence;
    automation::ObjectPtr SelReference;
    automation::ObjectPtr ActiveDoc;
    std::unique_ptr<SEPropcls> PropAccess;
    std::array<double, 2> RootOffset{0.0, 0.0};
    automation::ObjectPtr StockFeature;
    int32_t ProfileCount = 0;
    automation::ObjectPtr CurrentDimension;
    std::vector<automation::ObjectPtr> Profiles;
    automation::ObjectPtr ProfileRelations;
    automation::Subscription SEAPPEv;
    automation::Subscription SEDocEv;
    std::weak_ptr<const CommandTarget> commandTarget_;
};
