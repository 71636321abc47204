// What an assembly of the stand-in holds besides the common document parts:
// its occurrences (each with the document it places) and what can stand in
// its selection set: occurrences themselves, references leading to an
// occurrence, and other selectable objects of any type code.
//
// The application owns every document; an occurrence only refers to the
// document it places, so assemblies never own one another and a session ends
// without anything left alive by a loop of references.
#pragma once

#include "seservices/standin/StandinObject.h"

#include <functional>

namespace standin {

class Document;

class Occurrence : public StandinObject {
public:
    Occurrence(QString name, const std::shared_ptr<Document>& document);
    QString ItemName() const override { return name_; }
    /// The placed document; null once its session has ended.
    std::shared_ptr<Document> OccurrenceDocument() const { return document_.lock(); }

private:
    QString name_;
    std::weak_ptr<Document> document_;
};

using OccurrencePtr = std::shared_ptr<Occurrence>;

/// A selected reference object leading to an occurrence.
class Reference : public StandinObject {
public:
    explicit Reference(OccurrencePtr occurrence);
    QString ItemName() const override;
    const OccurrencePtr& Target() const { return occurrence_; }

private:
    OccurrencePtr occurrence_;
};

/// Any other selectable object (a face, an edge, a sketch): a name and a type.
class SelectedObject : public StandinObject {
public:
    SelectedObject(QString name, int32_t type);
    QString ItemName() const override { return name_; }
    int32_t Type() const { return type_; }

private:
    QString name_;
    int32_t type_;
};

/// The selection set; RemoveAll empties it through `removeAll`, which the
/// document gives so that the change raises its SelectSetChanged.
class SelectSet : public Collection<StandinObject> {
public:
    explicit SelectSet(std::function<void()> removeAll);
};

} // namespace standin
