// SEGetFeatcls: attaching to the CAD application, its events, the
// identification of the stock item, the attribute set and fixing, and the
// writes of dimensions, length, density, bend values and properties.
#include "sefeature/SEGetFeatcls.h"

#include "sefeature/PartNames.h"

#include "app/Errors.h"
#include "app/Seams.h"
#include "app/SharedState.h"
#include "app/UserLocale.h"
#include "catalogue/SEBlechItemcls.h"
#include "catalogue/SEPropColcls.h"
#include "seservices/SEPhysPropcls.h"
#include "seservices/SEPropTablecls.h"
#include "seservices/SEPropcls.h"
#include "seservices/automation/DispIds.h"
#include "seservices/modAddIcon.h"

#include <cmath>
#include <functional>

using automation::AsObject;
using automation::Call;
using automation::CallRef;
using automation::Get;
using automation::GetObject;
using automation::ObjectPtr;
using automation::Put;
using automation::ToVariant;

namespace {

// The names under which a part carries its own identification, inside the attribute set
// partnames::StockSet. GetPartKey reads both and GetBodyFeature writes the second, so a renamed
// constant would no longer find what existing parts already store.
const QString kTypeAttribute = QStringLiteral("Typ");
const QString kFixedAttribute = QStringLiteral("IsFixed");
// Compared exactly, letter case included, so an attribute called "fix" does not mark an element.
const QString kFixMarker = QStringLiteral("Fix");
// The type key of a sheet-metal document. It is not read from the document: GetPsmKey sets it for
// each one, whereas a part brings its key in the attribute "Typ".
const QString kSheetTypeKey = QStringLiteral("Blech");
const QString kAllVariables = QStringLiteral("*");
// Start formula for a variable that WriteDim adds. Adding needs some formula; the real value is
// put over it in the next call, so 100 is not meant to stay.
const QString kNewVariableFormula = QStringLiteral("100");

/// A sketch plane whose root point lies farther than this off the XZ plane
/// gets the alignment warning.
constexpr double kOffXzPlane = 1e-6;
/// Below this a root-point coordinate counts as zero when choosing offsets.
constexpr double kZeroCoordinate = 1e-10;

// Advice only: after the message box GetRefPlaneOffset goes on and the part is still fixed.
const QString kXzWarning =
    QStringLiteral("Um das Austauschen von Teilen in der Assembly-Umgebung zu ermöglichen, \r\n"
                   "wird ein Ausrichten der eingefügten Formelemente an der XZ-Ebene empfohlen.");

// Collections are addressed from 1, and the index travels as a 16-bit integer, so it must not
// exceed 32767.
Variant position(int index) {
    return Variant(static_cast<int16_t>(index));
}

/// Item `index` (from 1) of a collection that answers "Item" by name.
ObjectPtr itemAt(const ObjectPtr& collection, int index) {
    return GetObject(collection, seid::Collection::Item, {position(index)});
}

/// The items of a collection in its own order, through its enumerator.
std::vector<ObjectPtr> enumerate(const ObjectPtr& collection) {
    // The enumerator delivers the items as one array. They are copied into a list of the caller's
    // own, which can then be walked without asking the collection for positions.
    const Variant items = Get(collection, seid::NewEnum);
    std::vector<ObjectPtr> result;
    for (const Variant& item : items.array()) {
        result.push_back(AsObject(item));
    }
    return result;
}

/// The marker attribute "Fix" of a 2-D element: the first attribute of its
/// first attribute set, when it has that name; null otherwise. A construction
/// element that carries no attribute at all is simply not marked. A failing
/// read is thrown: taking it for "not marked" would fix a later element in
/// place of the marked one.
ObjectPtr fixMarker(const ObjectPtr& element) {
    const ObjectPtr sets = GetObject(element, seid::Element2d::AttributeSets);
    // The count is read before position 1 is requested, here and for the attributes below. An
    // element without a set, or with an empty first set, therefore ends as "not marked" and does
    // not run into a failing read, which would abort the whole fixing.
    if (Get(sets, seid::Collection::Count).toLong() < 1) {
        return nullptr;
    }
    const ObjectPtr firstSet = GetObject(sets, seid::AttributeSets::Item, {position(1)});
    if (Get(firstSet, seid::AttributeSet::Count).toLong() < 1) {
        return nullptr;
    }
    const ObjectPtr marker = GetObject(firstSet, seid::Collection::Item, {position(1)});
    return Get(marker, seid::Attribute::Name).toText() == kFixMarker ? marker : nullptr;
}

/// The first item that the variables query returns for `pattern`.
ObjectPtr firstQueried(const ObjectPtr& variables, const QString& pattern) {
    // The count of the result is not looked at, so the pattern must match at least one variable.
    // When several match, the first one in the list is taken.
    const ObjectPtr list = AsObject(Call(variables, seid::Variables::Query, {Variant(pattern)}));
    return GetObject(list, seid::VariableList::Item, {position(1)});
}

} // namespace

SEGetFeatcls::SEGetFeatcls() = default;
SEGetFeatcls::~SEGetFeatcls() = default;

// --- Attaching and events ------------------------------------------------------

bool SEGetFeatcls::GetFEB() {
    // Attaches to the running application and lets the type of the active document decide how the
    // stock item is identified. Any AppError on the way, also from fetching the application,
    // becomes false; members set before that point keep their new values.
    try {
        SEApp = automation::RunningObjects::GetActiveObject(
            QString::fromUtf8(seid::Application::ProgId));
        const int32_t docType = Get(SEApp, seid::Application::ActiveDocumentType).toLong();
        switch (docType) {
        case secode::DocumentPart: {
            // Subscribed before the identification, so the application's events also arrive when
            // the part turns out to hold no stock item and the result is false.
            subscribeApplicationEvents();
            ActiveDoc = GetObject(SEApp, seid::Application::ActiveDocument);
            const ObjectPtr models = GetObject(ActiveDoc, seid::Document::Models);
            // Exactly one model is required. With 0 models there is no feature to read, and with 2
            // or more the part is not taken as a stock part; both give false while ActiveDoc stays
            // set.
            if (Get(models, seid::Collection::Count).toLong() == 1) {
                return GetPartKey();
            }
            return false;
        }
        // No model count is asked for here: a sheet-metal document is identified by its property
        // table and not by a feature, so an empty one is accepted too.
        case secode::DocumentSheetMetal:
            subscribeApplicationEvents();
            ActiveDoc = GetObject(SEApp, seid::Application::ActiveDocument);
            return GetPsmKey();
        case secode::DocumentAssembly:
            // AsmDoc has to be set first, because both the document subscription and GetSelSet
            // read it.
            AsmDoc = GetObject(SEApp, seid::Application::ActiveDocument);
            subscribeApplicationEvents();
            subscribeDocumentEvents();
            return GetSelSet();
        default:
            return false;
        }
    } catch (const AppError&) {
        return false;
    }
}

void SEGetFeatcls::subscribeApplicationEvents() {
    // The handler captures this object, so the connection must not outlive it. Assigning to
    // SEAPPEv replaces the connection of an earlier attach.
    SEAPPEv = automation::Subscribe(
        Get(SEApp, seid::Application::ApplicationEvents),
        [this](const QString& eventName, std::vector<Variant>& args) {
            // An event may come without arguments; the handlers then get an empty Variant in place
            // of the first one.
            const Variant first = args.empty() ? Variant() : args.front();
            if (eventName.compare(QLatin1String(seid::ApplicationEvents::AfterActiveDocumentChange),
                                  Qt::CaseInsensitive) == 0) {
                SEAPPEv_AfterActiveDocumentChange(first);
            } else if (eventName.compare(
                           QLatin1String(seid::ApplicationEvents::BeforeEnvironmentDeactivate),
                           Qt::CaseInsensitive) == 0) {
                SEAPPEv_BeforeEnvironmentDeactivate(first);
            }
        });
}

void SEGetFeatcls::subscribeDocumentEvents() {
    // The assembly has its own connection next to the application's, and only the assembly branch
    // of GetFEB sets it up. Like the other one, its handler captures this object.
    SEDocEv = automation::Subscribe(
        Get(AsmDoc, seid::Document::DocumentEvents),
        [this](const QString& eventName, std::vector<Variant>& args) {
            if (eventName.compare(QLatin1String(seid::DocumentEvents::SelectSetChanged),
                                  Qt::CaseInsensitive) == 0) {
                SEDocEv_SelectSetChanged(args.empty() ? Variant() : args.front());
            }
        });
}

void SEGetFeatcls::Clear() {
    StockFeature.reset();
    SelOccurrence.reset();
    ActiveDoc.reset();
    SEAPPEv.Unsubscribe();
    SEApp.reset();
}

void SEGetFeatcls::LoadMakro() {
    // The button starts the program file by its own name, which differs
    // from the application title in letter case.
    modAddIcon::AddMacroButton(SEApp, Seams::ProgramFileName(),
                               QStringLiteral("Formelemente aus Bibliothek bearbeiten"),
                               QStringLiteral("Formelement-Bibliothek"));
}

void SEGetFeatcls::SEAPPEv_AfterActiveDocumentChange(const Variant& /*theDocument*/) {
    // The handlers may release this object: nothing runs after the raise.
    AppEnd.Raise();
}

void SEGetFeatcls::SEAPPEv_BeforeEnvironmentDeactivate(const Variant& /*theEnvironment*/) {
    // Leaving the environment ends the program without a message box.
    modApp::LastMessage.clear();
    AppEnd.Raise();
}

bool SEGetFeatcls::ClearSelectSet() {
    try {
        // AsmDoc is filled only when an assembly was attached; without one there is no selection
        // set to empty.
        if (!AsmDoc) {
            return false;
        }
        Call(GetObject(AsmDoc, seid::Document::SelectSet), seid::SelectSet::RemoveAll);
        return true;
    } catch (const AppError&) {
        return false;
    }
}

void SEGetFeatcls::SEDocEv_SelectSetChanged(const Variant& /*SelectSet*/) {
    // The event's argument is ignored and the selection is read afresh from AsmDoc. This comes
    // before the raise, so that the receivers of SelChanged already find the mode flags, the IDs
    // and the target document of the new selection.
    const bool bPart = GetSelSet();
    SelChanged.Raise(bPart);
}

// --- Identification ------------------------------------------------------------

namespace {

/// Forgets what the previous target carried, so that a target without stored
/// data never shows or keeps another part's record.
void resetStoredItem() {
    // An ID of 0 stands for "none". The mode flags, the type key and the current length are not
    // touched here; callers that need the mode flags cleared do that themselves.
    modApp::StoredItemFound = false;
    modApp::CurrentItemId = 0;
    modApp::CurrentBendId = 0;
    modApp::StockFixed = false;
}

} // namespace

bool SEGetFeatcls::GetSelSet() {
    // Turns the current selection into the target: selected object, occurrence, its document, then
    // the part or sheet-metal identification. Flags, IDs and pointers are emptied first, because
    // each early return below leaves them as they are at that moment.
    modApp::IsPartMode = false;
    modApp::IsSheetMetalMode = false;
    resetStoredItem();
    // Nothing of the previous selection stays reachable: a selection that is
    // no target must leave no document to write into.
    SelOccurrence.reset();
    SelReference.reset();
    ActiveDoc.reset();
    StockFeature.reset();
    try {
        const ObjectPtr selectSet = GetObject(AsmDoc, seid::Document::SelectSet);
        // The target must be unambiguous: an empty selection and one of two or more objects both
        // end here with false.
        if (Get(selectSet, seid::SelectSet::Count).toLong() != 1) {
            return false;
        }
        const ObjectPtr selected = GetObject(selectSet, seid::SelectSet::Item, {position(1)});
        const int32_t objectType = Get(selected, seid::SelectedObject::Type).toLong();
        if (objectType == secode::ObjectOccurrence) {
            // The selected object supplies only its name; the occurrence itself is fetched from
            // the assembly's own collection under that name.
            const Variant name = Get(selected, seid::SelectedObject::Name);
            const ObjectPtr occurrences = GetObject(AsmDoc, seid::Document::Occurrences);
            SelOccurrence = GetObject(occurrences, seid::Occurrences::Item, {name});
        } else if (objectType == secode::ObjectReference) {
            // For a reference both ends are kept: the selected reference and the occurrence it
            // points to. From here on the occurrence is treated like one that was selected
            // directly.
            SelReference = selected;
            SelOccurrence = GetObject(selected, seid::Reference::Object);
        } else {
            // Another kind of object, such as a face, gives true although both mode flags are
            // false and ActiveDoc is empty. Callers must therefore look at the mode flags as well
            // and not take true for "a target was found".
            return true;
        }
        ActiveDoc = GetObject(SelOccurrence, seid::Occurrence::OccurrenceDocument);
        const int32_t docType = Get(ActiveDoc, seid::Document::Type).toLong();
        if (docType == secode::DocumentPart) {
            if (GetPartKey()) {
                modApp::IsPartMode = true;
                return true;
            }
            return false;
        }
        if (docType == secode::DocumentSheetMetal) {
            if (GetPsmKey()) {
                modApp::IsSheetMetalMode = true;
                return true;
            }
            return false;
        }
        return false;
    } catch (const AppError&) {
        return false;
    }
}

bool SEGetFeatcls::GetPartKey() {
    // Reset here as well, because GetFEB calls this method directly, without passing through
    // GetSelSet or IdentifyDocument.
    resetStoredItem();
    ObjectPtr attributeSet;
    try {
        // The stock item is expected in the first feature of the first model. StockFeature is set
        // before its attributes are read, so it can point to that feature even when the result is
        // false.
        const ObjectPtr model = firstModel();
        const ObjectPtr features = GetObject(model, seid::Model::Features);
        StockFeature = itemAt(features, 1);
        const ObjectPtr sets = GetObject(StockFeature, seid::Feature::AttributeSets);
        attributeSet = GetObject(sets, seid::AttributeSets::Item, {Variant(partnames::StockSet)});
        const auto attributeValue = [&attributeSet](const QString& name) {
            const ObjectPtr attribute =
                GetObject(attributeSet, seid::AttributeSet::Item, {Variant(name)});
            return Get(attribute, seid::Attribute::Value);
        };
        modApp::CurrentTypeKey = attributeValue(kTypeAttribute).toText();
        // A set with a single attribute holds just the type. Example: count 1 gives the type key
        // and true, with no record found and the part not fixed. Count 3 with "IsFixed" true and a
        // stored ID of 42 gives StockFixed true, CurrentItemId 42 and the length from the part.
        if (Get(attributeSet, seid::AttributeSet::Count).toLong() > 1) {
            modApp::StockFixed = attributeValue(kFixedAttribute).toBool();
            const int32_t stored = attributeValue(partnames::DefaultAttribute).toLong();
            // A stored ID of 0 means that no record was written yet. The part is still recognised,
            // and StoredItemFound stays false.
            if (stored > 0) {
                modApp::CurrentItemId = stored;
                modApp::StoredItemFound = true;
                // Read only for a part with a stored record: WriteVarDim creates the length
                // variable before it stores the ID, so without an ID the variable may not exist
                // yet.
                GetAbmass();
            }
        }
        attributeSet.reset();
        modApp::IsPartMode = true;
        return true;
    } catch (const AppError&) {
        return false;
    }
}

bool SEGetFeatcls::GetPsmKey() {
    // Needs ActiveDoc to be the sheet-metal document. The result is true even when the table holds
    // neither entry: the sheet is then a valid target without a stored record, with both IDs at 0.
    modApp::CurrentTypeKey = kSheetTypeKey;
    modApp::IsSheetMetalMode = true;
    resetStoredItem();
    try {
        // Each entry is taken in the type it is stored in: a table written by
        // another tool may hold the IDs as numbers, and the text field then
        // still holds the text of the read before.
        SEPropTablecls reader;
        if (reader.ReadProp(ActiveDoc, partnames::SheetTable, partnames::SheetItemProperty)) {
            modApp::CurrentItemId = reader.Value().toLong();
            modApp::StoredItemFound = true;
        }
        // The bend entry is independent of the item entry. Found on its own it sets CurrentBendId
        // but not StoredItemFound, because only the item ID counts as a stored record.
        if (reader.ReadProp(ActiveDoc, partnames::SheetTable, partnames::SheetBendProperty)) {
            modApp::CurrentBendId = reader.Value().toLong();
        }
        return true;
    } catch (const AppError&) {
        return false;
    }
}

bool SEGetFeatcls::AttachToAssembly() {
    // Attaches like GetFEB but sets up no event connections and identifies nothing; ActiveDoc is
    // left as it was. SEApp is already replaced when the active document proves not to be an
    // assembly and the result is false.
    try {
        SEApp = automation::RunningObjects::GetActiveObject(
            QString::fromUtf8(seid::Application::ProgId));
        if (Get(SEApp, seid::Application::ActiveDocumentType).toLong() !=
            secode::DocumentAssembly) {
            return false;
        }
        AsmDoc = GetObject(SEApp, seid::Application::ActiveDocument);
        return true;
    } catch (const AppError&) {
        return false;
    }
}

bool SEGetFeatcls::IdentifyDocument(const ObjectPtr& document) {
    // Identifies a document handed in by the caller, in place of the one behind the selection.
    // SelOccurrence and SelReference are not touched, and ActiveDoc is the given document even
    // when the result is false.
    modApp::IsPartMode = false;
    modApp::IsSheetMetalMode = false;
    resetStoredItem();
    StockFeature.reset();
    ActiveDoc = document;
    try {
        const int32_t docType = Get(ActiveDoc, seid::Document::Type).toLong();
        if (docType == secode::DocumentPart && GetPartKey()) {
            return true;
        }
        if (docType == secode::DocumentSheetMetal && GetPsmKey()) {
            return true;
        }
    } catch (const AppError&) {
        // Reported as a document without a stock item.
    }
    // GetPsmKey raises its mode flag before it reads the table, so a failed read leaves the flag
    // up. Clearing both here keeps the rule that false from this method goes with no mode set.
    modApp::IsPartMode = false;
    modApp::IsSheetMetalMode = false;
    return false;
}

bool SEGetFeatcls::CheckFeat() {
    // A failing call counts as a feature not in order, so the window keeps
    // its "check the features" message instead of ending.
    try {
        const ObjectPtr models = GetObject(commandDocument(), seid::Document::Models);
        // A document without a model has no feature that could be out of order, so it passes.
        // Otherwise the features of the first model are checked, up to the first one whose status
        // is not OK.
        if (Get(models, seid::Collection::Count).toLong() == 0) {
            return true;
        }
        const ObjectPtr features = GetObject(itemAt(models, 1), seid::Model::Features);
        for (const ObjectPtr& feature : enumerate(features)) {
            if (Get(feature, seid::Feature::Status).toLong() != secode::FeatureStatusOk) {
                return false;
            }
        }
        return true;
    } catch (const AppError&) {
        return false;
    }
}

ObjectPtr SEGetFeatcls::firstModel() const {
    // Works on ActiveDoc and not on the document held by a "do" command; identification and fixing
    // use it. Code that writes within the command must start from commandDocument().
    return itemAt(GetObject(ActiveDoc, seid::Document::Models), 1);
}

// --- Attribute set and fixing ------------------------------------------------------

bool SEGetFeatcls::SetAtt(const QString& AttSetName, const QString& AttName,
                          const Variant& AttValue) {
    // Writes to the current StockFeature. Code that runs within the "do" command calls setAttOn
    // with commandFeature() instead, so that a selection change cannot redirect the write.
    return setAttOn(StockFeature, AttSetName, AttName, AttValue);
}

bool SEGetFeatcls::setAttOn(const ObjectPtr& feature, const QString& AttSetName,
                            const QString& AttName, const Variant& AttValue) {
    // Each step runs even when an earlier one failed; the failures are only
    // looked at before the value is converted.
    bool failed = false;
    ObjectPtr attributeSet;
    ObjectPtr attribute;
    int32_t typeCode = 0;
    try {
        std::vector<Variant> args{Variant(AttSetName)};
        const bool present = CallRef(feature, seid::Feature::IsAttributeSetPresent, args).toBool();
        const ObjectPtr sets = GetObject(feature, seid::Feature::AttributeSets);
        if (present) {
            attributeSet = GetObject(sets, seid::AttributeSets::Item, {Variant(AttSetName)});
        } else {
            attributeSet = AsObject(Call(sets, seid::AttributeSets::Add, {Variant(AttSetName)}));
        }
    } catch (const AppError&) {
        failed = true;
    }
    try {
        attribute = GetObject(attributeSet, seid::AttributeSet::Item, {Variant(AttName)});
    } catch (const AppError&) {
        failed = true;
    }
    try {
        typeCode = Get(attribute, seid::Attribute::Type).toLong();
    } catch (const AppError&) {
        failed = true;
    }
    if (failed) {
        return false;
    }
    try {
        // The attribute's own type decides the conversion, not the type of the value passed in.
        // Example: the number 42 goes into a text attribute as "42" and into a double attribute as
        // 42.0. An attribute of any other type is left unwritten and gives false.
        Variant converted;
        switch (typeCode) {
        case secode::AttributeLong:
            converted = Variant(AttValue.toLong());
            break;
        case secode::AttributeDouble:
            converted = Variant(AttValue.toDouble());
            break;
        case secode::AttributeText:
            converted = Variant(AttValue.toText());
            break;
        case secode::AttributeBoolean:
            converted = Variant(AttValue.toBool());
            break;
        default:
            return false;
        }
        Put(attribute, seid::Attribute::Value, converted);
    } catch (const AppError&) {
        return false;
    }
    return true;
}

bool SEGetFeatcls::GetBodyFeature() {
    ObjectPtr element;
    // Both ways out call this, so no CAD object of the sketch stays referenced after fixing.
    // ProfileCount keeps its last value and says nothing about Profiles afterwards.
    const auto release = [&]() {
        element.reset();
        ProfileRelations.reset();
        Profiles.clear();
    };
    try {
        // Has to run before the loop, which places the marked elements at RootOffset. If it
        // throws, the method ends before any sketch was changed.
        GetRefPlaneOffset();

        // The listing fills a count and up to ten profile slots.
        std::vector<Variant> args{Variant(int32_t(0)),
                                  Variant(std::vector<Variant>(10, Variant()))};
        CallRef(StockFeature, seid::Feature::GetProfiles, args);
        ProfileCount = args[0].toLong();
        const std::vector<Variant>& slots = args[1].array();
        // The count comes from the CAD application and is used as an index below. With ten slots,
        // 0 and 11 are both refused here, and 1 to 10 pass.
        if (ProfileCount < 1 || ProfileCount > static_cast<int32_t>(slots.size())) {
            throw AppError(9, QStringLiteral("Das Formelement hat keine Profile"),
                           partnames::StockSet);
        }
        Profiles.clear();
        for (int32_t i = 0; i < ProfileCount; ++i) {
            Profiles.push_back(AsObject(slots[static_cast<std::size_t>(i)]));
        }

        // In each profile the first construction element that carries the marker is moved, sized
        // and fixed; the break then leaves that profile, so further marked elements in it stay
        // untouched.
        for (const ObjectPtr& profile : Profiles) {
            ProfileRelations = GetObject(profile, seid::Profile::Relations2d);
            const ObjectPtr elements = GetObject(profile, seid::Profile::Elements2d);
            const int32_t count = Get(elements, seid::Elements2d::Count).toLong();
            for (int32_t j = 1; j <= count; ++j) {
                element = GetObject(elements, seid::Elements2d::Item, {position(j)});
                if (!Call(profile, seid::Profile::IsConstructionElement, {ToVariant(element)})
                         .toBool()) {
                    continue;
                }
                const ObjectPtr marker = fixMarker(element);
                if (!marker) {
                    continue;
                }
                // The order of the next steps matters: place, set the length, close the profile,
                // recompute, and only then add the fix relation. A fix relation pins the element,
                // so it must come after the move and the new length.
                std::vector<Variant> offsets{Variant(RootOffset[0]), Variant(RootOffset[1])};
                CallRef(element, seid::Element2d::Place, offsets);
                const double millimetres = Get(marker, seid::Attribute::ValueByName).toDouble();
                // The marker carries the length in millimetres and the element takes metres: 250
                // becomes 0.25.
                Put(element, seid::Element2d::Length, Variant(millimetres / 1000.0));
                Call(profile, seid::Profile::End, {Variant(secode::ProfileEndClosed)});
                Call(firstModel(), seid::Model::Recompute);
                std::vector<Variant> fixArgs{ToVariant(element)};
                CallRef(ProfileRelations, seid::Relations2d::AddFix, fixArgs);
                break;
            }
        }
        release();
    } catch (const AppError&) {
        release();
        return false;
    }
    // Reached whenever no call failed, also when no profile held a marked element. The outcome of
    // this write is not part of the result, since the geometry is already done.
    SetAtt(partnames::StockSet, kFixedAttribute, Variant(true));
    return true;
}

void SEGetFeatcls::GetRefPlaneOffset() {
    const ObjectPtr planes = GetObject(ActiveDoc, seid::Document::RefPlanes);
    const int32_t count = Get(planes, seid::Collection::Count).toLong();
    for (int32_t k = 1; k <= count; ++k) {
        const ObjectPtr plane = itemAt(planes, k);
        // The global planes are skipped; the first other plane supplies the offset, and the return
        // below ends the search there. When the document has only global planes, RootOffset keeps
        // its previous values.
        if (Get(plane, seid::RefPlane::Global).toBool()) {
            continue;
        }
        std::vector<Variant> args{
            Variant(std::vector<Variant>{Variant(0.0), Variant(0.0), Variant(0.0)})};
        CallRef(plane, seid::RefPlane::GetRootPoint, args);
        const std::vector<Variant>& point = args[0].array();
        if (point.size() < 3) {
            throw AppError(9, QStringLiteral("Der Ursprung der Skizzenebene fehlt"),
                           partnames::StockSet);
        }
        const double x = point[0].toDouble();
        const double y = point[1].toDouble();
        const double z = point[2].toDouble();
        // Measured on the absolute y coordinate, so a plane off to either side is reported.
        if (std::fabs(y) > kOffXzPlane) {
            Seams::ShowMessageBox(kXzWarning, MsgIcon::Exclamation, AppTitle);
        }
        // Picks the two coordinates that matter and negates them. Root point (0.1, 0, 0.2) gives
        // the offset (-0.1, -0.2), (0.1, 0.3, 0.2) gives (-0.1, -0.3), and (0, 0.3, 0.2) gives
        // (-0.3, -0.2). The tolerance keeps rounding noise from counting as a shift.
        if (std::fabs(x) > kZeroCoordinate) {
            RootOffset[0] = -x;
            RootOffset[1] = std::fabs(y) > kZeroCoordinate ? -y : -z;
        } else {
            RootOffset[0] = -y;
            RootOffset[1] = -z;
        }
        return;
    }
}

// --- Dimensions and length ----------------------------------------------------------

void SEGetFeatcls::resetBatchFlag() noexcept {
    // Called on the way out of a failed write.
    IgnoreFailure("the flag stays as the CAD application left it, and the write reports its "
                  "own failure",
                  [this] { Put(SEApp, seid::Application::DelayCompute, Variant(false)); });
}

bool SEGetFeatcls::WriteVarDim() {
    try {
        // Computation is held back while the dimensions are linked one by one, so the model is not
        // recalculated in a half-linked state. Each way out must set the flag back to false: the
        // success path does it itself, the others through resetBatchFlag.
        Put(SEApp, seid::Application::DelayCompute, Variant(true));
        bool linked = true;
        // Stops at the first dimension that cannot be linked. Those linked before it stay linked,
        // but the length and the record ID are then not written.
        for (int i = 1; i <= modApp::DimensionCount && linked; ++i) {
            linked = WriteDim(modApp::DimensionNames(i), modApp::DimensionValues(i).Current);
        }
        if (linked && WriteAbmass()) {
            Put(SEApp, seid::Application::DelayCompute, Variant(false));
            // The ID comes last on purpose: GetPartKey takes an ID above 0 as proof of a stored
            // record and then reads the length variable, which exists only once WriteAbmass has
            // succeeded.
            SetAtt(partnames::StockSet, partnames::DefaultAttribute,
                   Variant(modApp::CurrentItemId));
            return true;
        }
    } catch (const AppError&) {
        // Which call failed does not change the answer: the batch flag is
        // reset below and the result is false.
    }
    resetBatchFlag();
    return false;
}

bool SEGetFeatcls::holdMarkedDimension(const ObjectPtr& variables, const QString& marker) {
    const ObjectPtr list =
        AsObject(Call(variables, seid::Variables::Query, {Variant(kAllVariables)}));
    const int32_t count = Get(list, seid::VariableList::Count).toLong();
    for (int32_t i = 1; i <= count; ++i) {
        const ObjectPtr item = GetObject(list, seid::VariableList::Item, {position(i)});
        // The query returns plain variables along with dimensions. They are passed over before the
        // marker is read, since the marker belongs to dimensions.
        if (Get(item, seid::Dimension::TypeByName).toLong() != secode::ObjectDimension) {
            continue;
        }
        CurrentDimension = item;
        // The first exact match wins and stays in CurrentDimension for the caller; when nothing
        // matches, that member is empty on return.
        if (Get(CurrentDimension, seid::Dimension::Marker).toText() == marker) {
            return true;
        }
        CurrentDimension.reset();
    }
    return false;
}

bool SEGetFeatcls::linkMarkedDimension(const QString& marker,
                                       const std::function<void(const ObjectPtr&)>& link) {
    try {
        const ObjectPtr variables = GetObject(ActiveDoc, seid::Document::Variables);
        if (!holdMarkedDimension(variables, marker)) {
            return false;
        }
        // CurrentDimension is valid only during this call. If the link throws, the marker below is
        // not emptied, so a later attempt can still find the dimension.
        link(variables);
        // Linked once: the marker must not find the dimension again.
        Put(CurrentDimension, seid::Dimension::Marker, Variant(QString()));
        CurrentDimension.reset();
        return true;
    } catch (const AppError&) {
        CurrentDimension.reset();
        return false;
    }
}

bool SEGetFeatcls::WriteDim(const QString& DimName, double DimVal) {
    return linkMarkedDimension(DimName, [&](const ObjectPtr& variables) {
        // The new variable must have the same kind of unit as the dimension that will follow it:
        // angle for the two angular kinds, distance for all others.
        const int32_t kind = Get(CurrentDimension, seid::Dimension::Kind).toLong();
        const int32_t unitType =
            (kind == secode::DimensionKindAngular || kind == secode::DimensionKindAngularCoordinate)
                ? secode::UnitsAngle
                : secode::UnitsDistance;
        const ObjectPtr variable =
            AsObject(Call(variables, seid::Variables::Add,
                          {Variant(DimName), Variant(kNewVariableFormula), Variant(unitType)}));
        Put(variable, seid::Variable::Value, Variant(DimVal));
        // The dimension gets the new variable's name as its formula and follows it from now on.
        // That is why SetNewValues can later change a dimension by writing the variable alone.
        const Variant dimensionName = Get(CurrentDimension, seid::Dimension::VariableTableName);
        Call(variables, seid::Variables::Edit, {dimensionName, Variant(DimName)});
    });
}

bool SEGetFeatcls::WriteAbmass() {
    return linkMarkedDimension(modApp::LengthVariableName, [&](const ObjectPtr&) {
        // The length dimension itself becomes the length variable.
        Put(CurrentDimension, seid::Dimension::VariableTableName,
            Variant(modApp::LengthVariableName));
        // The length is read from the part, not written to it: the length as drawn becomes the
        // current one. GetAbmass later finds it again under the name given here.
        modApp::CurrentLength = Get(CurrentDimension, seid::Dimension::Value).toDouble();
    });
}

void SEGetFeatcls::GetAbmass() {
    // Does not catch anything: a failing read goes up to GetPartKey, which answers it with false.
    const ObjectPtr variables = GetObject(ActiveDoc, seid::Document::Variables);
    const ObjectPtr length = firstQueried(variables, modApp::LengthVariableName);
    modApp::CurrentLength = Get(length, seid::Variable::ValueByName).toDouble();
}

bool SEGetFeatcls::SetNewValues() {
    // Computes the plan from the loaded record and hands it to the overload that writes. No bend
    // choice is passed, because dimensions do not depend on one.
    return SetNewValues(PlannedWrites::PlanDimensions(
        WriteTarget(), PlannedWrites::LoadedRequest(commandDefinitions().get(), std::nullopt)));
}

bool SEGetFeatcls::SetNewValues(const std::vector<PlannedWrites::Entry>& entries) {
    using PlannedWrites::Kind;
    try {
        Put(SEApp, seid::Application::DelayCompute, Variant(true));
        // Taken from the command's held target where there is one, so all entries go to the same
        // document even if ActiveDoc changes meanwhile.
        const ObjectPtr variables = GetObject(commandDocument(), seid::Document::Variables);
        // The list may hold entries of other kinds; they are passed over here. An entry without a
        // value stops the pass, but the variables written before it keep their new values.
        for (const PlannedWrites::Entry& entry : entries) {
            if (entry.kind != Kind::Dimension && entry.kind != Kind::Length) {
                continue;
            }
            if (entry.written.isEmpty()) {
                // A length kept as the part has it, which could not be read.
                throw AppError(9, QStringLiteral("Länge nicht lesbar"), partnames::StockSet);
            }
            const ObjectPtr variable = firstQueried(variables, entry.name);
            Put(variable, seid::Variable::ValueByName, entry.written);
        }
        Put(SEApp, seid::Application::DelayCompute, Variant(false));
        Call(SEApp, seid::Application::StartCommand, {Variant(secode::CommandAfterVariableWrites)});
        // The record entries follow in a second pass, after all variables were written. A failed
        // variable write thus leaves the old record ID in the part and does not name a record
        // whose dimensions never arrived.
        for (const PlannedWrites::Entry& entry : entries) {
            if (entry.kind == Kind::Record) {
                setAttOn(commandFeature(), entry.set, entry.name, entry.written);
            }
        }
        return true;
    } catch (const AppError&) {
        resetBatchFlag();
        return false;
    }
}

// --- Density and bend values ------------------------------------------------------------

bool SEGetFeatcls::WriteDichte() {
    return WriteDichte(PlannedWrites::PlanDensity(
        WriteTarget(), PlannedWrites::LoadedRequest(commandDefinitions().get(), std::nullopt)));
}

bool SEGetFeatcls::WriteDichte(const PlannedWrites::Entry& entry) {
    try {
        const double value = entry.written.toDouble();
        const ObjectPtr target = commandDocument();
        const ObjectPtr models = GetObject(target, seid::Document::Models);
        // Three ways to store the density. With a model it goes through the physical properties;
        // without one into the variable named partnames::DensityVariable; and if that name does
        // not give exactly one hit, into the variables that have a density unit.
        if (Get(models, seid::Collection::Count).toLong() > 0) {
            SEPhysPropcls physical;
            physical.Density(value);
            // The computation's own result does not decide the write.
            physical.ComputePhysProp(itemAt(models, 1));
            return true;
        }
        const ObjectPtr variables = GetObject(target, seid::Document::Variables);
        const ObjectPtr list = AsObject(
            Call(variables, seid::Variables::Query, {Variant(partnames::DensityVariable)}));
        // Both 0 and several hits fall through to the search by unit, so the name is used only
        // when it is unambiguous.
        if (Get(list, seid::VariableList::Count).toLong() == 1) {
            const ObjectPtr density = GetObject(list, seid::VariableList::Item, {position(1)});
            Put(density, seid::Variable::ValueByName, Variant(value));
            return true;
        }
        // Each matching variable gets the value, not just the first. The result is true even when
        // none matches; only a failing call gives false.
        for (const ObjectPtr& variable : enumerate(variables)) {
            if (Get(variable, seid::Variable::Type).toLong() == secode::ObjectVariable &&
                Get(variable, seid::Variable::UnitsType).toLong() == secode::UnitsDensity) {
                Put(variable, seid::Variable::ValueByName, Variant(value));
            }
        }
        return true;
    } catch (const AppError&) {
        return false;
    }
}

bool SEGetFeatcls::WriteBiegeWerte(const std::shared_ptr<SEBlechItemcls>& PSMItem,
                                   const QString& sBS, bool bWriteDim) {
    // With bWriteDim false the record is left out on purpose, and only the text in sBS takes part
    // in the choice.
    return WriteBiegeWerte(
        PlannedWrites::BendFrom(bWriteDim ? PSMItem.get() : nullptr, sBS, bWriteDim));
}

bool SEGetFeatcls::WriteBiegeWerte(const std::optional<PlannedWrites::BendChoice>& choice) {
    // Carries the outcome of the property pass. A failure before that pass returns false, while
    // one in the sheet table after it returns what the pass achieved.
    bool result = false;
    std::unique_ptr<SEPropTablecls> table;
    const ObjectPtr target = commandDocument();
    try {
        const PlannedWrites::Request request =
            PlannedWrites::LoadedRequest(commandDefinitions().get(), choice);
        // Planned before anything is written, because the entries compare the values the part has
        // now with the new ones; changed() below relies on that comparison.
        const std::vector<PlannedWrites::Entry> values =
            PlannedWrites::PlanBendValues(WriteTarget(), request);
        Put(SEApp, seid::Application::DelayCompute, Variant(true));
        // An empty choice is turned into an exception so that it takes the same way out as a
        // failing call: the batch flag is reset and a message is set.
        if (!choice) {
            throw AppError(91, QStringLiteral("Kein Biegewert gewählt"), partnames::StockSet);
        }
        bool changed = false;
        for (const PlannedWrites::Entry& entry : values) {
            if (!entry.known()) {
                throw AppError(9, QStringLiteral("Biegewert nicht lesbar: ") + entry.name,
                               partnames::StockSet);
            }
            // Values the part already has are not written again. If, say, two of three entries
            // agree, one variable is written; if all agree, the recompute below is skipped as
            // well.
            if (entry.changed()) {
                const ObjectPtr variables = GetObject(target, seid::Document::Variables);
                const ObjectPtr variable =
                    GetObject(variables, seid::Variables::Item, {Variant(entry.name)});
                Put(variable, seid::Variable::ValueByName, entry.written);
                changed = true;
            }
        }
        Put(SEApp, seid::Application::DelayCompute, Variant(false));

        if (changed) {
            const ObjectPtr models = GetObject(target, seid::Document::Models);
            if (Get(models, seid::Collection::Count).toLong() > 0) {
                Call(itemAt(models, 1), seid::Model::Recompute);
            }
        }

        // Runs even when no bend value changed, since the properties may still differ from the
        // chosen record.
        result = SetNewProps();

        // The identification reads these back; their own results do not
        // decide the write.
        table = std::make_unique<SEPropTablecls>();
        for (const PlannedWrites::Entry& row :
             PlannedWrites::PlanSheetTable(WriteTarget(), request)) {
            table->WriteProp(target, row.set, row.name, row.typeCode, row.written);
        }
        table.reset();
        return result;
    } catch (const AppError&) {
        table.reset();
        resetBatchFlag();
        // A message that is already there is kept: SetNewProps may have named the property that
        // failed, which says more than this general text.
        if (modApp::LastMessage.isEmpty()) {
            modApp::LastMessage = QStringLiteral("Fehler beim Schreiben der Biegeeinstellungen");
        }
        return result;
    }
}

// --- Properties ------------------------------------------------------------------------

bool SEGetFeatcls::SetNewProps() {
    // Uses the definitions held by the "do" command if one is running, otherwise the loaded ones.
    // Without any there is nothing to plan, and the method ends before a property is touched.
    const std::shared_ptr<SEPropColcls> definitions = commandDefinitions();
    if (!definitions) {
        modApp::LastMessage = QStringLiteral("Fehler beim Schreiben von ");
        return false;
    }
    return SetNewProps(PlannedWrites::PlanProperties(
        WriteTarget(), PlannedWrites::PropertiesOf(definitions.get())));
}

bool SEGetFeatcls::SetNewProps(const std::vector<PlannedWrites::Entry>& entries) {
    // Follows the loop so that the message in the catch block can name the property being handled.
    // It is still empty if the failure comes before the first property.
    QString handling;
    try {
        PropAccess = std::make_unique<SEPropcls>();
        const ObjectPtr target = commandDocument();
        for (const PlannedWrites::Entry& entry : entries) {
            // Entries of other kinds are skipped, so a caller may pass a list that holds more than
            // properties.
            if (entry.kind != PlannedWrites::Kind::Property) {
                continue;
            }
            handling = entry.name;
            if (!entry.remove) {
                // A property the CAD application refuses does not stop the pass.
                PropAccess->WriteProp(target, entry.set, entry.name, entry.written, entry.typeCode);
            } else {
                // No value in the chosen record: an old value must not stay.
                PropAccess->RemoveCustomProp(target, entry.name, entry.set);
            }
        }
        PropAccess.reset();
        return true;
    } catch (const AppError&) {
        modApp::LastMessage = QStringLiteral("Fehler beim Schreiben von ") + handling;
        PropAccess.reset();
        return false;
    }
}

// --- The "do" command's target --------------------------------------------------------

std::shared_ptr<const SEGetFeatcls::CommandTarget> SEGetFeatcls::TakeCommandTarget() {
    // Copies the document, the stock feature and the definitions as they are at this moment. The
    // caller owns the result, while this object keeps just a weak reference: the hold ends by
    // itself once the caller lets go. A second call makes its target the current one.
    auto target = std::make_shared<const CommandTarget>(
        CommandTarget{ActiveDoc, StockFeature, modApp::PropertyDefinitions});
    commandTarget_ = target;
    return target;
}

PlannedWrites::Target SEGetFeatcls::WriteTarget() const {
    // Planning and writing both start from this pair, so the old values in a plan are read from
    // the same document that the writes go to.
    return {commandDocument(), commandFeature()};
}

PlannedWrites::Plan SEGetFeatcls::PlanWrites(const PlannedWrites::Request& request) const {
    return PlannedWrites::Compute(WriteTarget(), request);
}

ObjectPtr SEGetFeatcls::commandDocument() const {
    // While a "do" command holds its target, the document recorded at its start is used;
    // afterwards, or without a command, it is ActiveDoc, which follows the selection. The lookup
    // is made on each call, so code that must stay on one document should keep the returned
    // pointer.
    const auto target = commandTarget_.lock();
    return target ? target->document : ActiveDoc;
}

ObjectPtr SEGetFeatcls::commandFeature() const {
    // Same rule as for the document, so that feature and document come from the same moment.
    const auto target = commandTarget_.lock();
    return target ? target->stockFeature : StockFeature;
}

std::shared_ptr<SEPropColcls> SEGetFeatcls::commandDefinitions() const {
    // Null when no definitions are loaded. If they were missing when the command began, the result
    // stays null for the whole command, even if some are loaded in between.
    const auto target = commandTarget_.lock();
    return target ? target->definitions : modApp::PropertyDefinitions;
}
