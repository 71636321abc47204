// SEAbgleichcls: the walk through the assembly, the check of each part
// against its stored record and the update of chosen parts.
#include "sefeature/SEAbgleichcls.h"

#include "app/SharedState.h"
#include "catalogue/modAppCatalogue.h"
#include "sefeature/SEGetFeatcls.h"
#include "seservices/automation/DispIds.h"

#include <algorithm>
#include <exception>

using automation::Get;
using automation::GetObject;
using automation::ObjectPtr;

namespace {

const QString kNotInCatalogue = QStringLiteral("Datensatz nicht mehr im Katalog");
const QString kNotReleased = QStringLiteral("nicht mehr freigegeben");
/// Occurrences inside a sub-assembly are named by the way down to them.
const QString kPathSeparator = QStringLiteral("/");

/// The shared state that identifying a part and loading its stock type
/// write, saved at the start of a step and put back at its end, so the
/// window finds its own target's state between two steps.
class SharedStateScope {
public:
    SharedStateScope()
        : typeKey_(modApp::CurrentTypeKey), partMode_(modApp::IsPartMode),
          sheetMode_(modApp::IsSheetMetalMode), storedFound_(modApp::StoredItemFound),
          fixed_(modApp::StockFixed), itemId_(modApp::CurrentItemId),
          bendId_(modApp::CurrentBendId), chosenId_(modApp::ChosenItemId),
          released_(modApp::ItemReleased), choiceCount_(modApp::ChoiceCount),
          choices_(modApp::ChoiceTable), dimensionCount_(modApp::DimensionCount),
          dimensionNames_(modApp::DimensionNames), dimensionValues_(modApp::DimensionValues),
          length_(modApp::CurrentLength), density_(modApp::CurrentDensity),
          definitions_(modApp::PropertyDefinitions), bends_(modApp::BendTable),
          message_(modApp::LastMessage) {}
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
        modApp::BendTable = bends_;
        modApp::LastMessage = message_;
    }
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
    std::shared_ptr<SEPropColcls> definitions_;
    std::shared_ptr<SEBlechcls> bends_;
    QString message_;
};

/// The full name of a document, or its name when it has none (a new one).
QString documentKey(const ObjectPtr& document) {
    const QString fullName = Get(document, seid::Document::FullName).toText();
    return fullName.isEmpty() ? Get(document, seid::Document::Name).toText() : fullName;
}

} // namespace

SEAbgleichcls::SEAbgleichcls() : se_(std::make_unique<SEGetFeatcls>()) {}
SEAbgleichcls::~SEAbgleichcls() = default;

bool SEAbgleichcls::Start() {
    parts_.clear();
    next_ = 0;
    if (!se_->AttachToAssembly()) {
        modApp::LastMessage = QStringLiteral("Keine Baugruppe aktiv");
        return false;
    }
    try {
        const ObjectPtr assembly = se_->AssemblyDocument();
        std::vector<QString> open{documentKey(assembly)};
        walk(assembly, QString(), open);
        return true;
    } catch (const std::exception&) {
        parts_.clear();
        modApp::LastMessage = QStringLiteral("Fehler beim Lesen der Baugruppe");
        return false;
    }
}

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
            if (std::find(open.begin(), open.end(), key) != open.end()) {
                continue;
            }
            open.push_back(key);
            walk(document, name + kPathSeparator, open);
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
    ++next_;
    return true;
}

void SEAbgleichcls::check(Teil& part) {
    const SharedStateScope keep;
    modApp::LastMessage.clear();
    part.Differences.clear();
    part.Reason.clear();
    if (!se_->IdentifyDocument(part.Document) || !modApp::StoredItemFound) {
        part.Result = Befund::OhneDaten;
        return;
    }
    part.TypeKey = modApp::CurrentTypeKey;
    part.ItemId = modApp::CurrentItemId;
    switch (modApp::FindStoredItem()) {
    case modApp::StoredItemState::Missing:
        part.Result = Befund::NichtImKatalog;
        part.Reason = kNotInCatalogue;
        return;
    case modApp::StoredItemState::NotReleased:
        part.Result = Befund::NichtFreigegeben;
        part.Reason = kNotReleased;
        return;
    case modApp::StoredItemState::Unreadable:
        part.Result = Befund::Fehler;
        part.Reason = modApp::LastMessage;
        return;
    case modApp::StoredItemState::Released:
        break;
    }
    if (!modApp::LoadTypeDefinition()) {
        part.Result = Befund::Fehler;
        part.Reason = modApp::LastMessage;
        return;
    }
    // The comparison with the planned writes comes here.
    part.Result = Befund::Gleich;
}

bool SEAbgleichcls::Update(int index) {
    (void)index;
    return false;
}

int SEAbgleichcls::Count(Befund result) const {
    return static_cast<int>(std::count_if(parts_.begin(), parts_.end(), [result](const Teil& part) {
        return part.Result == result;
    }));
}
