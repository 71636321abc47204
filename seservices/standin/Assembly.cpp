#include "seservices/standin/Assembly.h"

#include "seservices/automation/DispIds.h"
#include "seservices/standin/Document.h"

namespace standin {

using automation::ToVariant;

Occurrence::Occurrence(QString name, std::shared_ptr<Document> document)
    : StandinObject(QStringLiteral("Occurrence")), name_(std::move(name)),
      document_(std::move(document)) {
    AddProperty(QStringLiteral("Name"), automation::DISPID_UNKNOWN,
                [this](Args&) { return Variant(name_); });
    AddProperty(QStringLiteral("Type"), automation::DISPID_UNKNOWN,
                [](Args&) { return Variant(secode::ObjectOccurrence); });
    AddProperty(QStringLiteral("OccurrenceDocument"), seid::Occurrence::OccurrenceDocument,
                [this](Args&) { return ToVariant(document_); });
}

Reference::Reference(OccurrencePtr occurrence)
    : StandinObject(QStringLiteral("Reference")), occurrence_(std::move(occurrence)) {
    AddProperty(QStringLiteral("Name"), automation::DISPID_UNKNOWN,
                [this](Args&) { return Variant(ItemName()); });
    AddProperty(QStringLiteral("Type"), automation::DISPID_UNKNOWN,
                [](Args&) { return Variant(secode::ObjectReference); });
    AddProperty(QStringLiteral("Object"), seid::Reference::Object,
                [this](Args&) { return ToVariant(occurrence_); });
}

QString Reference::ItemName() const {
    return occurrence_ ? occurrence_->ItemName() : QString();
}

SelectedObject::SelectedObject(QString name, int32_t type)
    : StandinObject(QStringLiteral("SelectedObject")), name_(std::move(name)), type_(type) {
    AddProperty(QStringLiteral("Name"), automation::DISPID_UNKNOWN,
                [this](Args&) { return Variant(name_); });
    AddProperty(QStringLiteral("Type"), automation::DISPID_UNKNOWN,
                [this](Args&) { return Variant(type_); });
}

SelectSet::SelectSet()
    : Collection<StandinObject>(QStringLiteral("SelectSet"),
                                {seid::SelectSet::Count, seid::SelectSet::Item, 1}) {}

} // namespace standin
