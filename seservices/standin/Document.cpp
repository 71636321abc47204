/*
 * Models one document whose type code decides what it holds: parts and sheet metal get models,
 * assemblies get occurrences and a selection set, and the remaining collections and the events
 * exist for every type. Loading takes two passes: FromJson builds the document alone, and
 * ReadAssembly, run once all documents of the session exist, ties occurrences to the documents
 * they place and then fills the selection. Select raises the document event unless told not to,
 * while loading sets the selection silently.
 */
#include "seservices/standin/Document.h"

#include "seservices/automation/DispIds.h"

namespace standin {

using automation::ToVariant;

Document::Document(QString name, int32_t type)
    : StandinObject(QStringLiteral("Document")), name_(std::move(name)), type_(type),
      properties_(PropertySets::Standard()), tables_(std::make_shared<PropertyTableDefinitions>()),
      variables_(std::make_shared<Variables>()), refPlanes_(std::make_shared<RefPlanes>()),
      events_(std::make_shared<automation::EventSource>()) {
    AddProperty(QStringLiteral("Name"), automation::DISPID_UNKNOWN,
                [this](Args&) { return Variant(name_); });
    // The fallback exists only in the answer: the field stays empty, and ToJson then writes no
    // full name.
    AddProperty(QStringLiteral("FullName"), automation::DISPID_UNKNOWN,
                [this](Args&) { return Variant(fullName_.isEmpty() ? name_ : fullName_); });
    AddProperty(QStringLiteral("Type"), automation::DISPID_UNKNOWN,
                [this](Args&) { return Variant(type_); });
    // The getters read the field at each call instead of capturing its value, so FromJson can
    // still swap the collections after construction.
    AddProperty(QStringLiteral("Properties"), automation::DISPID_UNKNOWN,
                [this](Args& args) { return Collect(properties_, args); });
    AddProperty(QStringLiteral("PropertyTableDefinitions"), automation::DISPID_UNKNOWN,
                [this](Args& args) { return Collect(tables_, args); });
    AddProperty(QStringLiteral("Variables"), automation::DISPID_UNKNOWN,
                [this](Args& args) { return Collect(variables_, args); });
    AddProperty(QStringLiteral("RefPlanes"), automation::DISPID_UNKNOWN,
                [this](Args& args) { return Collect(refPlanes_, args); });
    AddProperty(QStringLiteral("DocumentEvents"), seid::Document::DocumentEvents,
                [this](Args&) { return ToVariant(events_); });
    // For other types models_ stays null and "Models" is not registered at all, which differs from
    // a document whose list of models is empty.
    if (HasModels()) {
        models_ = std::make_shared<standin::Models>();
        AddProperty(QStringLiteral("Models"), automation::DISPID_UNKNOWN,
                    [this](Args& args) { return Collect(models_, args); });
        AddMethod(QStringLiteral("GetUserPhysicalProperties"), automation::DISPID_UNKNOWN,
                  [this](Args& args) {
                      // Taking the front of an empty vector is undefined, hence the check. Only
                      // the first model answers, however many there are.
                      if (models_->items.empty()) {
                          Fail(automation::E_FAIL, QStringLiteral("Das Dokument hat kein Modell"));
                      }
                      models_->items.front()->FillUserPhysicalProperties(args);
                      return Variant();
                  });
    }
    // Both pointers stay null outside assemblies; Select, ReferenceTo and the session's check for
    // cycles test for that.
    if (IsAssembly()) {
        occurrences_ = std::make_shared<Collection<Occurrence>>(
            QStringLiteral("Occurrences"),
            Collection<Occurrence>::Shape{automation::DISPID_UNKNOWN, seid::Occurrences::Item});
        selectSet_ = std::make_shared<standin::SelectSet>([this] { Select({}, true); });
        AddProperty(QStringLiteral("Occurrences"), seid::Document::Occurrences,
                    [this](Args& args) { return Collect(occurrences_, args); });
        AddProperty(QStringLiteral("SelectSet"), seid::Document::SelectSet,
                    [this](Args& args) { return Collect(selectSet_, args); });
    }
}

bool Document::IsAssembly() const {
    return type_ == secode::DocumentAssembly;
}

bool Document::HasModels() const {
    return type_ == secode::DocumentPart || type_ == secode::DocumentSheetMetal;
}

void Document::Select(std::vector<StandinPtr> objects, bool raise) {
    if (!selectSet_) {
        Fail(automation::E_FAIL, QStringLiteral("Nur eine Baugruppe hat eine Auswahl"));
    }
    // The items are replaced, not the set itself, so a client already holding the SelectSet sees
    // the new selection. Handlers run after the change.
    selectSet_->items = std::move(objects);
    if (raise) {
        events_->Raise(QString::fromLatin1(seid::DocumentEvents::SelectSetChanged),
                       {ToVariant(selectSet_)});
    }
}

StandinPtr Document::ReferenceTo(const QString& occurrenceName) const {
    // A document that is not an assembly and an unknown occurrence name end in the same failure.
    const OccurrencePtr occurrence = occurrences_ ? occurrences_->Find(occurrenceName) : nullptr;
    if (!occurrence) {
        Fail(automation::E_INVALIDARG,
             QStringLiteral("Kein Vorkommen \"%1\" in %2").arg(occurrenceName, name_));
    }
    // Each call makes a new object, so two references to one occurrence share its name but are not
    // the same pointer.
    return std::make_shared<Reference>(occurrence);
}

// Compares the whole word with letter case counting, so "Part" is not recognised. The flag is
// written in every case and must not be null; callers test it, not the 0 returned on failure.
int32_t Document::TypeFromText(const QString& text, bool* ok) {
    *ok = true;
    if (text == QLatin1String("part")) {
        return secode::DocumentPart;
    }
    if (text == QLatin1String("draft")) {
        return secode::DocumentDraft;
    }
    if (text == QLatin1String("assembly")) {
        return secode::DocumentAssembly;
    }
    if (text == QLatin1String("sheetmetal")) {
        return secode::DocumentSheetMetal;
    }
    *ok = false;
    return 0;
}

// An empty result means the code has no word; ToJson then writes the number itself, which FromJson
// accepts.
QString Document::TypeText(int32_t type) {
    switch (type) {
    case secode::DocumentPart:
        return QStringLiteral("part");
    case secode::DocumentDraft:
        return QStringLiteral("draft");
    case secode::DocumentAssembly:
        return QStringLiteral("assembly");
    case secode::DocumentSheetMetal:
        return QStringLiteral("sheetmetal");
    default:
        return QString();
    }
}

DocumentPtr Document::FromJson(const JsonNode& node) {
    const QString name = node.requiredText("name");
    if (name.isEmpty()) {
        node.fail(QStringLiteral("name"), QStringLiteral("leer"));
    }
    int32_t type = 0;
    // The type may be a word or a number. A number is not compared with the known codes: an
    // unfamiliar one gives a document with neither models nor occurrences.
    const QJsonValue typeValue = node.object().value(QLatin1String("type"));
    if (typeValue.isString()) {
        bool ok = false;
        type = TypeFromText(typeValue.toString(), &ok);
        if (!ok) {
            node.fail(QStringLiteral("type"),
                      QStringLiteral("\"part\", \"draft\", \"assembly\", \"sheetmetal\" oder eine "
                                     "Zahl erwartet"));
        }
    } else {
        // Here -1 stands for a missing key, so a file that really gives -1 as the type is refused
        // in the same way.
        type = node.integer("type", -1);
        if (type == -1) {
            node.fail(QStringLiteral("type"), QStringLiteral("fehlt"));
        }
    }
    auto document = std::make_shared<Document>(name, type);
    document->fullName_ = node.text("fullName");
    document->properties_ = PropertySets::FromJson(node);
    document->tables_ = PropertyTableDefinitions::FromJson(node);
    document->variables_ = Variables::FromJson(node);
    document->refPlanes_ = RefPlanes::FromJson(node);
    if (document->HasModels()) {
        document->models_ = standin::Models::FromJson(node);
    } else if (node.has("models")) {
        node.fail(QStringLiteral("models"), QStringLiteral("nur Teile haben Modelle"));
    }
    // Occurrences are only refused here for the wrong type, not read, because the documents they
    // name may come later in the file.
    if (!document->IsAssembly() && (node.has("occurrences") || node.has("selection"))) {
        node.fail(QStringLiteral("occurrences"), QStringLiteral("nur Baugruppen haben Vorkommen"));
    }
    return document;
}

void Document::ReadAssembly(const JsonNode& node,
                            const std::function<DocumentPtr(const QString&)>& lookup) {
    if (!IsAssembly()) {
        return;
    }
    for (const JsonNode& o : node.children("occurrences")) {
        const QString name = o.requiredText("name");
        // Names must be unique within the assembly, since selection entries and ReferenceTo find
        // occurrences by name. One document may still be placed several times under different
        // names.
        if (name.isEmpty() || occurrences_->Find(name)) {
            o.fail(QStringLiteral("name"), QStringLiteral("leer oder doppelt"));
        }
        const QString documentName = o.requiredText("document");
        DocumentPtr target = lookup(documentName);
        if (!target) {
            o.fail(QStringLiteral("document"),
                   QStringLiteral("kein Dokument \"%1\" in der Sitzung").arg(documentName));
        }
        occurrences_->items.push_back(std::make_shared<Occurrence>(name, target));
    }
    // Has to follow the loop above, because the entries are resolved against the occurrences just
    // added.
    std::vector<StandinPtr> selection;
    for (const JsonNode& s : node.children("selection")) {
        // An entry that has both keys counts as an occurrence; "reference" is looked at only
        // without "occurrence".
        if (s.has("occurrence")) {
            const QString name = s.text("occurrence");
            OccurrencePtr occurrence = occurrences_->Find(name);
            if (!occurrence) {
                s.fail(QStringLiteral("occurrence"),
                       QStringLiteral("kein Vorkommen \"%1\"").arg(name));
            }
            // The selection shares the very object that stands in the occurrence list, whereas a
            // "reference" entry wraps that object in a new Reference.
            selection.push_back(occurrence);
        } else if (s.has("reference")) {
            const QString name = s.text("reference");
            OccurrencePtr occurrence = occurrences_->Find(name);
            if (!occurrence) {
                s.fail(QStringLiteral("reference"),
                       QStringLiteral("kein Vorkommen \"%1\"").arg(name));
            }
            selection.push_back(std::make_shared<Reference>(occurrence));
        } else {
            selection.push_back(
                std::make_shared<SelectedObject>(s.text("name"), s.integer("type")));
        }
    }
    selectSet_->items = std::move(selection);
}

QJsonObject Document::ToJson() const {
    QJsonObject o{{QStringLiteral("name"), name_}};
    const QString typeText = TypeText(type_);
    if (typeText.isEmpty()) {
        o.insert(QStringLiteral("type"), type_);
    } else {
        o.insert(QStringLiteral("type"), typeText);
    }
    if (!fullName_.isEmpty()) {
        o.insert(QStringLiteral("fullName"), fullName_);
    }
    o.insert(QStringLiteral("properties"), properties_->ToJson());
    o.insert(QStringLiteral("propertyTables"), tables_->ToJson());
    o.insert(QStringLiteral("variables"), variables_->ToJson());
    o.insert(QStringLiteral("refPlanes"), refPlanes_->ToJson());
    // FromJson refuses "models" on types that have none, so the key is left out there instead of
    // written as an empty list.
    if (models_) {
        o.insert(QStringLiteral("models"), models_->ToJson());
    }
    // Assemblies write both lists even when empty; other types must not, since FromJson refuses
    // the keys on them.
    if (IsAssembly()) {
        QJsonArray occurrences;
        for (const OccurrencePtr& occurrence : occurrences_->items) {
            // Null only when the session that owned the placed document has ended.
            const DocumentPtr placed = occurrence->OccurrenceDocument();
            occurrences.append(
                QJsonObject{{QStringLiteral("name"), occurrence->ItemName()},
                            {QStringLiteral("document"), placed ? placed->Name() : QString()}});
        }
        o.insert(QStringLiteral("occurrences"), occurrences);
        QJsonArray selection;
        for (const StandinPtr& item : selectSet_->items) {
            // The item's class picks the key and so how ReadAssembly rebuilds it: an occurrence
            // named O1 is saved as "occurrence" with O1, a reference to it as "reference" with O1.
            // An item of a class not tested here is left out.
            if (std::dynamic_pointer_cast<Occurrence>(item)) {
                selection.append(QJsonObject{{QStringLiteral("occurrence"), item->ItemName()}});
            } else if (std::dynamic_pointer_cast<Reference>(item)) {
                selection.append(QJsonObject{{QStringLiteral("reference"), item->ItemName()}});
            } else if (const auto other = std::dynamic_pointer_cast<SelectedObject>(item)) {
                selection.append(QJsonObject{{QStringLiteral("name"), other->ItemName()},
                                             {QStringLiteral("type"), other->Type()}});
            }
        }
        o.insert(QStringLiteral("selection"), selection);
    }
    return o;
}

} // namespace standin
