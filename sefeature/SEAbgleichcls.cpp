// SEAbgleichcls: the walk through the assembly, the check of each part
// against its stored record and the update of chosen parts.
#include "sefeature/SEAbgleichcls.h"

#include "app/Errors.h"
#include "app/SharedState.h"
#include "catalogue/SEBlechcls.h"
#include "catalogue/modAppCatalogue.h"
#include "sefeature/SEGetFeatcls.h"
#include "seservices/SEPropTablecls.h"
#include "seservices/automation/BusConnection.h"
#include "seservices/automation/DispIds.h"

#include <algorithm>

using automation::Get;
using automation::GetObject;
using automation::ObjectPtr;

namespace {

// These texts go into a part's Reason beside the Befund that plan() sets. Only the two
// NichtImKatalog cases share a Befund, so there the text alone tells a lost stock record from a
// lost bend record.
const QString kNotInCatalogue = QStringLiteral("Datensatz nicht mehr im Katalog");
const QString kNotReleased = QStringLiteral("nicht mehr freigegeben");
const QString kBendNotInCatalogue = QStringLiteral("Biegewert nicht mehr im Katalog");
/// Occurrences inside a sub-assembly are named by the way down to them.
const QString kPathSeparator = QStringLiteral("/");

/// The shared state that identifying a part and loading its stock type
/// write, saved at the start of a step and put back at its end, so the
/// window finds its own target's state between two steps.
class SharedStateScope {
public:
    // Copies the values at construction, so the scope has to be created before the first call that
    // identifies a part or loads its type. Created later, it would save the checked part's state
    // and hand that to the window.
    SharedStateScope()
        : typeKey_(modApp::CurrentTypeKey), partMode_(modApp::IsPartMode),
          sheetMode_(modApp::IsSheetMetalMode), storedFound_(modApp::StoredItemFound),
          fixed_(modApp::StockFixed), itemId_(modApp::CurrentItemId),
          bendId_(modApp::CurrentBendId), chosenId_(modApp::ChosenItemId),
          released_(modApp::ItemReleased), choiceCount_(modApp::ChoiceCount),
          choices_(modApp::ChoiceTable), dimensionCount_(modApp::DimensionCount),
          dimensionNames_(modApp::DimensionNames), dimensionValues_(modApp::DimensionValues),
          length_(modApp::CurrentLength), density_(modApp::CurrentDensity),
          definitions_(modApp::PropertyDefinitions), definitionTypeKey_(modApp::DefinitionTypeKey),
          bends_(modApp::BendTable), message_(modApp::LastMessage) {}
    // Runs on each way out of check() and Update(), early returns and exceptions included, so none
    // of those paths has to put the state back itself. LastMessage is put back too, which is why a
    // message worth keeping must be copied into the part before the scope ends.
    ~SharedStateScope() {
        modApp::CurrentTypeKey = typeKey_;
        modApp::IsPartMode = partMode_;
        modApp::IsSheetMetalMode = sheetMode_;
        modApp::StoredItemFound = storedFound_;
        modApp::StockFixed = fixed_;
        modApp::CurrentItemId = itemId_;
        modApp::CurrentBendId = bendId_;
        modApp::ChosenItemId = chosenId_;
        modApp::ItemReleased = released_;
        modApp::ChoiceCount = choiceCount_;
        modApp::ChoiceTable = choices_;
        modApp::DimensionCount = dimensionCount_;
        modApp::DimensionNames = dimensionNames_;
        modApp::DimensionValues = dimensionValues_;
        modApp::CurrentLength = length_;
        modApp::CurrentDensity = density_;
        modApp::PropertyDefinitions = definitions_;
        modApp::DefinitionTypeKey = definitionTypeKey_;
        modApp::BendTable = bends_;
        modApp::LastMessage = message_;
    }
    // A copy would write the same saved values back a second time at its own end, possibly over
    // state set in between.
    SharedStateScope(const SharedStateScope&) = delete;
    SharedStateScope& operator=(const SharedStateScope&) = delete;

private:
    QString typeKey_;
    bool partMode_;
    bool sheetMode_;
    bool storedFound_;
    bool fixed_;
    int32_t itemId_;
    int32_t bendId_;
    int32_t chosenId_;
    bool released_;
    int16_t choiceCount_;
    OneBasedList<ChoiceRow> choices_;
    int16_t dimensionCount_;
    OneBasedList<QString> dimensionNames_;
    OneBasedList<DimensionValuePair> dimensionValues_;
    double length_;
    double density_;
    // Holding the pointer keeps the window's definitions alive while a part's own load replaces
    // the shared one; bends_ does the same for the bend table.
    std::shared_ptr<SEPropColcls> definitions_;
    std::optional<QString> definitionTypeKey_;
    std::shared_ptr<SEBlechcls> bends_;
    QString message_;
};

/// The full name of a document, or its name when it has none (a new one).
QString documentKey(const ObjectPtr& document) {
    // A document not yet saved has an empty full name, so its plain name has to tell it apart.
    // walk() uses the key both to merge occurrences of one part and to spot an assembly that
    // contains itself.
    const QString fullName = Get(document, seid::Document::FullName).toText();
    return fullName.isEmpty() ? Get(document, seid::Document::Name).toText() : fullName;
}

} // namespace

// Constructor and destructor are defined here because the header only forward-declares
// SEGetFeatcls, and unique_ptr needs the complete type to delete it.
SEAbgleichcls::SEAbgleichcls() : se_(std::make_unique<SEGetFeatcls>()) {}
SEAbgleichcls::~SEAbgleichcls() = default;

bool SEAbgleichcls::Start() {
    // Emptied before attaching, so after a failed attach Finished() is true at once and no part of
    // an earlier run can be checked or updated.
    parts_.clear();
    next_ = 0;
    if (!se_->AttachToAssembly()) {
        modApp::LastMessage = QStringLiteral("Keine Baugruppe aktiv");
        return false;
    }
    try {
        const ObjectPtr assembly = se_->AssemblyDocument();
        // The top assembly is on the way down from the start, so a sub-assembly that places it
        // again is skipped as well.
        std::vector<QString> open{documentKey(assembly)};
        walk(assembly, QString(), open);
        return true;
    } catch (const AppError&) {
        // Parts collected before the failure are dropped: a half-read list would look like the
        // whole assembly.
        parts_.clear();
        modApp::LastMessage = QStringLiteral("Fehler beim Lesen der Baugruppe");
        return false;
    }
}

// Depth-first, in the order of the occurrences. Parts are merged by key over the whole tree: if
// Unter.asm is placed twice and holds Rohr.par once, the list gets one Teil with the occurrences
// "Unter.asm:1/Rohr.par:1" and "Unter.asm:2/Rohr.par:1".
void SEAbgleichcls::walk(const ObjectPtr& assembly, const QString& path,
                         std::vector<QString>& open) {
    const ObjectPtr occurrences = GetObject(assembly, seid::Document::Occurrences);
    const int32_t count = Get(occurrences, seid::Collection::Count).toLong();
    for (int32_t i = 1; i <= count; ++i) {
        const ObjectPtr occurrence =
            GetObject(occurrences, seid::Occurrences::Item, {Variant(static_cast<int16_t>(i))});
        const QString name = path + Get(occurrence, seid::Occurrence::Name).toText();
        const ObjectPtr document = GetObject(occurrence, seid::Occurrence::OccurrenceDocument);
        const int32_t type = Get(document, seid::Document::Type).toLong();
        const QString key = documentKey(document);
        if (type == secode::DocumentAssembly) {
            // Only the assemblies above this one are compared, not those already finished. A
            // sub-assembly placed twice side by side is therefore walked twice and its parts get
            // both paths, while one nested in itself is skipped.
            if (std::find(open.begin(), open.end(), key) != open.end()) {
                continue;
            }
            open.push_back(key);
            walk(document, name + kPathSeparator, open);
            // Taken off again on the way up; left in, the next placement of the same sub-assembly
            // would be mistaken for a loop.
            open.pop_back();
            continue;
        }
        if (type != secode::DocumentPart && type != secode::DocumentSheetMetal) {
            continue;
        }
        auto known = std::find_if(parts_.begin(), parts_.end(),
                                  [&key](const Teil& part) { return part.Key == key; });
        if (known == parts_.end()) {
            Teil part;
            part.Document = document;
            part.Name = Get(document, seid::Document::Name).toText();
            part.Key = key;
            parts_.push_back(std::move(part));
            // push_back may move the vector's storage and invalidate iterators, so the new entry
            // is looked up afresh before its occurrence is added.
            known = parts_.end() - 1;
        }
        known->Occurrences << name;
    }
}

bool SEAbgleichcls::CheckNext() {
    if (Finished()) {
        return false;
    }
    check(parts_[static_cast<size_t>(next_)]);
    // Advanced only after the check has returned, because Update() accepts just the indexes below
    // next_.
    ++next_;
    return true;
}

std::optional<PlannedWrites::Plan>
SEAbgleichcls::plan(Teil& part, std::optional<modApp::ChosenItem>& item,
                    std::optional<PlannedWrites::BendChoice>& bend) {
    // Each call starts with an empty Reason, and a successful call leaves Result as it was: the
    // callers set it. Update() therefore copies the reason it wants to report before it plans
    // again.
    part.Reason.clear();
    if (!se_->IdentifyDocument(part.Document) || !modApp::StoredItemFound) {
        part.Result = Befund::OhneDaten;
        return std::nullopt;
    }
    part.TypeKey = modApp::CurrentTypeKey;
    part.ItemId = modApp::CurrentItemId;
    // IdentifyDocument has just set the current type and item in the shared state, and this lookup
    // takes no argument, so the order of the two calls matters.
    switch (modApp::FindStoredItem()) {
    case modApp::StoredItemState::Missing:
        part.Result = Befund::NichtImKatalog;
        part.Reason = kNotInCatalogue;
        return std::nullopt;
    case modApp::StoredItemState::NotReleased:
        part.Result = Befund::NichtFreigegeben;
        part.Reason = kNotReleased;
        return std::nullopt;
    case modApp::StoredItemState::Unreadable:
        part.Result = Befund::Fehler;
        part.Reason = modApp::LastMessage;
        return std::nullopt;
    case modApp::StoredItemState::Released:
        break;
    }
    // The record is there, so the load finds it and shows no message box
    // about a missing record.
    if (!modApp::LoadTypeDefinition() || !(item = modApp::ReadStoredItem())) {
        part.Result = Befund::Fehler;
        part.Reason = modApp::LastMessage;
        return std::nullopt;
    }
    const bool sheet = modApp::IsSheetMetalMode;
    // An earlier choice must not survive: the request for a part that is no sheet goes out with an
    // empty bend.
    bend.reset();
    if (sheet) {
        // The stored bend record, or for a sheet without one the thickness
        // of its record's thickness level, as the window preselects them.
        const int32_t bendId = modApp::CurrentBendId;
        // An id of 0 or less counts as no stored bend record and leads to the thickness branch. A
        // positive id that the table lacks, or a table that is not loaded, ends as NichtImKatalog
        // instead of falling back to the thickness.
        if (bendId > 0) {
            std::shared_ptr<SEBlechItemcls> record;
            if (modApp::BendTable) {
                for (const auto& candidate : modApp::BendTable->NewEnum()) {
                    if (candidate->ID == bendId) {
                        record = candidate;
                    }
                }
            }
            if (!record) {
                part.Result = Befund::NichtImKatalog;
                part.Reason = kBendNotInCatalogue;
                return std::nullopt;
            }
            bend = PlannedWrites::BendFrom(record.get(), QString(), true);
        } else if (modApp::ThicknessLevel >= 1 && modApp::ThicknessLevel <= modApp::ChoiceCount) {
            // ThicknessLevel counts from 1, like the choice table. With three choices, level 2
            // takes the value of the second row; level 0 or 4 fails the range test, leaves bend
            // empty and ends in the error below.
            bend = PlannedWrites::BendFrom(
                nullptr, modApp::ChoiceTable(modApp::ThicknessLevel).Value, false);
        }
        if (!bend) {
            part.Result = Befund::Fehler;
            part.Reason = QStringLiteral("Kein Biegewert gespeichert");
            return std::nullopt;
        }
    }
    // The part keeps its own length: the request names none.
    return se_->PlanWrites(PlannedWrites::RequestFor(*item, modApp::PropertyDefinitions.get(),
                                                     sheet, std::nullopt, bend));
}

void SEAbgleichcls::check(Teil& part) {
    // Stands before the message is cleared, so the window's own message is among the saved values.
    const SharedStateScope keep;
    modApp::LastMessage.clear();
    // Cleared before planning, so a part that yields no plan shows no differences from an earlier
    // read.
    part.Differences.clear();
    std::optional<modApp::ChosenItem> item;
    std::optional<PlannedWrites::BendChoice> bend;
    const std::optional<PlannedWrites::Plan> planned = plan(part, item, bend);
    if (!planned) {
        return;
    }
    part.Differences = differencesOf(*planned);
    part.Result = part.Differences.empty() ? Befund::Gleich : Befund::Abweichend;
}

bool SEAbgleichcls::Update(int index) {
    // next_ never exceeds the number of parts, so this test also keeps the index within the
    // vector. A part not yet checked is refused.
    if (index < 0 || index >= next_) {
        return false;
    }
    Teil& part = parts_[static_cast<size_t>(index)];
    // A part marked Fehlgeschlagen passes and may be tried again; one already brought up to date
    // is not written twice.
    if (part.Result != Befund::Abweichend || part.Update == Stand::Aktualisiert) {
        return false;
    }
    const SharedStateScope keep;
    modApp::LastMessage.clear();
    // The CAD application's events wait while the part is written, as
    // during "do".
    const cadbus::BusConnection::HeldEvents held;
    std::optional<modApp::ChosenItem> item;
    std::optional<PlannedWrites::BendChoice> bend;
    // plan() may overwrite Result, here and in both read-backs. The finding of the check is kept
    // and put back, so a failed part stays Abweichend and can be chosen again.
    const Befund found = part.Result;
    // Planned anew instead of using the stored Differences: the plan carries the old values as
    // they are now, and restore() depends on them.
    const std::optional<PlannedWrites::Plan> planned = plan(part, item, bend);
    if (!planned) {
        // The part or the catalogue changed since the check: nothing written.
        if (part.Reason.isEmpty()) {
            part.Reason = QStringLiteral("kein Bibliotheksteil mehr");
        }
        part.Result = found;
        part.Update = Stand::Fehlgeschlagen;
        return false;
    }
    // Makes the record the current one for the writes that follow. check() has no such step
    // because it only compares.
    modApp::UseChosenItem(*item);
    bool written = carryOut(*planned, bend);
    // Copied now, because the read-back below goes through plan(), whose calls can change
    // LastMessage.
    QString reason = modApp::LastMessage;
    if (written) {
        // Read back: a value the CAD application refused without a failure
        // still differs.
        std::optional<modApp::ChosenItem> again;
        std::optional<PlannedWrites::BendChoice> againBend;
        const std::optional<PlannedWrites::Plan> after = plan(part, again, againBend);
        const std::vector<Abweichung> left =
            after ? differencesOf(*after) : std::vector<Abweichung>{};
        // No plan after the write counts as failure too: a part that cannot be read back is not
        // confirmed. Otherwise the first remaining difference is named in the reason.
        if (!after || !left.empty()) {
            written = false;
            reason =
                after ? QStringLiteral("weiter abweichend: ") + left.front().What : part.Reason;
        }
    }
    part.Result = found;
    if (!written) {
        restore(*planned);
        // Whether the part has what it had is read back, not taken from the
        // writes' results: a write that failed changed nothing.
        std::optional<modApp::ChosenItem> now;
        std::optional<PlannedWrites::BendChoice> nowBend;
        const std::optional<PlannedWrites::Plan> after = plan(part, now, nowBend);
        // Compared through a second plan, whose old values are what the part holds now. If that
        // plan cannot be made, the part counts as not fully put back.
        const bool restored = after && sameOldValues(*planned, *after);
        part.Update = Stand::Fehlgeschlagen;
        part.Reason = reason.isEmpty() ? QStringLiteral("Fehler beim Schreiben") : reason;
        if (!restored) {
            part.Reason += QStringLiteral(" (nicht vollständig zurückgesetzt)");
        }
        return false;
    }
    // Result stays Abweichend and Differences keeps what was changed; only Update tells that the
    // part now matches.
    part.Update = Stand::Aktualisiert;
    part.Reason.clear();
    return true;
}

bool SEAbgleichcls::carryOut(const PlannedWrites::Plan& planned,
                             const std::optional<PlannedWrites::BendChoice>& bend) {
    // The steps of "do" in its order, from the plan.
    const std::vector<PlannedWrites::Entry> density = planned.Of(PlannedWrites::Kind::Density);
    // A plan without a density entry counts as success. As a lambda, the write happens only where
    // it is called below, after the values, and is skipped when they fail.
    const auto writeDensity = [&] { return density.empty() || se_->WriteDichte(density.front()); };
    // A sheet takes its values through the bend choice and gets no SetNewProps call. Each && stops
    // at the first failure, and Update() then writes the old values back.
    if (planned.sheetMetal) {
        return se_->WriteBiegeWerte(bend) && writeDensity();
    }
    return se_->SetNewValues(planned.entries) && writeDensity() &&
           se_->SetNewProps(planned.entries);
}

void SEAbgleichcls::restore(const PlannedWrites::Plan& planned) {
    using PlannedWrites::Kind;
    // Each value the write was to change gets its old value back; one that
    // could not be read before is left as it is now. The writes' own results
    // do not count: the caller reads the part back.
    std::vector<PlannedWrites::Entry> back;
    for (const PlannedWrites::Entry& entry : planned.entries) {
        // The known() test also guards the dereferences of oldValue below.
        if (!entry.changed() || !entry.known()) {
            continue;
        }
        PlannedWrites::Entry old = entry;
        // Old and new change places. For an entry going from 40 to 50, the way back has old value
        // 50, new value 40 and writes 40.
        old.oldValue = entry.newValue;
        old.newValue = *entry.oldValue;
        old.written = *entry.oldValue;
        // A property that was empty before is marked for removal, so that undoing does not leave a
        // blank one behind.
        if (old.kind == Kind::Property) {
            old.remove = entry.oldValue->isEmpty() || entry.oldValue->isNull();
        }
        if (old.kind == Kind::BendValue) {
            // A bend value lives in the variable its entry names: written
            // back as any other variable of the part.
            old.kind = Kind::Dimension;
        }
        back.push_back(std::move(old));
    }
    const auto has = [&back](Kind kind) {
        return std::any_of(back.begin(), back.end(),
                           [kind](const PlannedWrites::Entry& e) { return e.kind == kind; });
    };
    // One call covers all three kinds, since SetNewValues receives the whole list; it is left out
    // when none of them changed.
    if (has(Kind::Dimension) || has(Kind::Length) || has(Kind::Record)) {
        se_->SetNewValues(back);
    }
    for (const PlannedWrites::Entry& entry : back) {
        if (entry.kind == Kind::Density) {
            se_->WriteDichte(entry);
        }
    }
    if (has(Kind::Property)) {
        se_->SetNewProps(back);
    }
    SEPropTablecls table;
    for (const PlannedWrites::Entry& entry : back) {
        // These entries are written one by one through the property table, into the document se_
        // has as its target.
        if (entry.kind == Kind::SheetTable) {
            table.WriteProp(se_->TargetDocument(), entry.set, entry.name, entry.typeCode,
                            entry.written);
        }
    }
}

bool SEAbgleichcls::sameOldValues(const PlannedWrites::Plan& before,
                                  const PlannedWrites::Plan& after) {
    for (const PlannedWrites::Entry& entry : before.entries) {
        if (!entry.known()) {
            continue;
        }
        // Entries are matched by kind, set and name, not by position, so the two plans may differ
        // in order. An entry that is missing or unreadable afterwards counts as not put back.
        const auto again = std::find_if(
            after.entries.begin(), after.entries.end(), [&entry](const PlannedWrites::Entry& e) {
                return e.kind == entry.kind && e.set == entry.set && e.name == entry.name;
            });
        if (again == after.entries.end() || !again->known() ||
            again->OldText() != entry.OldText()) {
            return false;
        }
    }
    return true;
}

std::vector<SEAbgleichcls::Abweichung>
SEAbgleichcls::differencesOf(const PlannedWrites::Plan& planned) {
    std::vector<Abweichung> result;
    for (const PlannedWrites::Entry& entry : planned.entries) {
        if (!entry.changed()) {
            continue;
        }
        // Gives the kind followed by the name, or the kind alone for an entry without one.
        // Update() shows this text after "weiter abweichend: ".
        QString what = entry.KindText();
        if (!entry.name.isEmpty()) {
            what += u' ' + entry.name;
        }
        result.push_back(Abweichung{what, entry.OldText(), entry.NewText()});
    }
    return result;
}

// Parts not read yet still hold Offen, so Count(Befund::Offen) gives how many remain. A successful
// Update() does not lower the count of Abweichend.
int SEAbgleichcls::Count(Befund result) const {
    return static_cast<int>(std::count_if(parts_.begin(), parts_.end(), [result](const Teil& part) {
        return part.Result == result;
    }));
}
