// What an assembly of the stand-in holds besides the common document parts:
// its occurrences (each with the document it places) and what can stand in
// its selection set: occurrences themselves, references leading to an
// occurrence, and other selectable objects of any type code.
#pragma once

#include "seservices/standin/StandinObject.h"

namespace standin {

class Document;

class Occurrence : public StandinObject {
public:
    Occurrence(QString name, std::shared_ptr<Document> document);
    QString ItemName() const override { return name_; }
    const std::shared_ptr<Document>& OccurrenceDocument() const { return document_; }

private:
    QString name_;
    std::shared_ptr<Document> document_;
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

class SelectSet : public Collection<StandinObject> {
public:
    SelectSet();
};

} // namespace standin
