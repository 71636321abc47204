/*
 * Builds the automation objects an assembly hands out, each answering through functions registered
 * in its constructor. A selected reference leads through its Object property to an occurrence, and
 * the occurrence leads to the placed document, which it finds only while some other owner keeps
 * that document alive.
 */
#include "seservices/standin/Assembly.h"

#include "seservices/automation/DispIds.h"
#include "seservices/standin/Document.h"

namespace standin {

using automation::ToVariant;

Occurrence::Occurrence(QString name, const std::shared_ptr<Document>& document)
    : StandinObject(QStringLiteral("Occurrence")), name_(std::move(name)), document_(document) {
    AddProperty(QStringLiteral("Name"), automation::DISPID_UNKNOWN,
                [this](Args&) { return Variant(name_); });
    AddProperty(QStringLiteral("Type"), automation::DISPID_UNKNOWN,
                [](Args&) { return Variant(secode::ObjectOccurrence); });
    AddProperty(QStringLiteral("OccurrenceDocument"), seid::Occurrence::OccurrenceDocument,
                [this](Args&) {
                    // Locking holds the document for the length of the answer. When it is already
                    // gone the automation call fails, while the C++ getter of the same name
                    // returns null.
                    const std::shared_ptr<Document> document = document_.lock();
                    if (!document) {
                        Fail(automation::E_FAIL,
                             QStringLiteral("Das Dokument von %1 ist geschlossen").arg(name_));
                    }
                    return ToVariant(document);
                });
}

Reference::Reference(OccurrencePtr occurrence)
    : StandinObject(QStringLiteral("Reference")), occurrence_(std::move(occurrence)) {
    AddProperty(QStringLiteral("Name"), automation::DISPID_UNKNOWN,
                [this](Args&) { return Variant(ItemName()); });
    AddProperty(QStringLiteral("Type"), automation::DISPID_UNKNOWN,
                [](Args&) { return Variant(secode::ObjectReference); });
    // The reference shares ownership of the occurrence, so it keeps the occurrence alive, though
    // not the document placed by it.
    AddProperty(QStringLiteral("Object"), seid::Reference::Object,
                [this](Args&) { return ToVariant(occurrence_); });
}

QString Reference::ItemName() const {
    // A reference without an occurrence has an empty name.
    return occurrence_ ? occurrence_->ItemName() : QString();
}

SelectedObject::SelectedObject(QString name, int32_t type)
    : StandinObject(QStringLiteral("SelectedObject")), name_(std::move(name)), type_(type) {
    AddProperty(QStringLiteral("Name"), automation::DISPID_UNKNOWN,
                [this](Args&) { return Variant(name_); });
    AddProperty(QStringLiteral("Type"), automation::DISPID_UNKNOWN,
                [this](Args&) { return Variant(type_); });
}

SelectSet::SelectSet(std::function<void()> removeAll)
    : Collection<StandinObject>(QStringLiteral("SelectSet"),
                                {seid::SelectSet::Count, seid::SelectSet::Item, 1}) {
    // The function moves into the handler and lives as long as the registered method. It must be
    // callable, since calling an empty std::function throws.
    AddMethod(QString::fromLatin1(seid::SelectSet::RemoveAll), automation::DISPID_UNKNOWN,
              [removeAll = std::move(removeAll)](Args&) {
                  removeAll();
                  return Variant();
              });
}

} // namespace standin
