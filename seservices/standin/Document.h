// A document of the stand-in CAD application: a part (type 1), a drawing (2),
// an assembly (3) or a sheet-metal part (4), with its property sets, property
// tables, variable table and reference planes; parts and sheet-metal parts add
// their models, assemblies their occurrences, selection set and the document
// event SelectSetChanged, which tests raise through Select().
#pragma once

#include "seservices/standin/Assembly.h"
#include "seservices/standin/Model.h"
#include "seservices/standin/Properties.h"
#include "seservices/standin/PropertyTables.h"
#include "seservices/standin/RefPlanes.h"
#include "seservices/standin/SessionJson.h"
#include "seservices/standin/StandinObject.h"
#include "seservices/standin/Variables.h"

#include <functional>

namespace standin {

class Document;
using DocumentPtr = std::shared_ptr<Document>;

class Document : public StandinObject {
public:
    Document(QString name, int32_t type);

    QString ItemName() const override { return name_; }
    const QString& Name() const { return name_; }
    int32_t Type() const { return type_; }
    bool IsAssembly() const;
    bool HasModels() const;

    const PropertySetsPtr& Properties() const { return properties_; }
    const std::shared_ptr<PropertyTableDefinitions>& PropertyTables() const { return tables_; }
    const std::shared_ptr<Variables>& Vars() const { return variables_; }
    const std::shared_ptr<RefPlanes>& Planes() const { return refPlanes_; }
    /// Null for assemblies and drawings.
    const std::shared_ptr<standin::Models>& Models() const { return models_; }
    const std::shared_ptr<Collection<Occurrence>>& Occurrences() const { return occurrences_; }
    const std::shared_ptr<standin::SelectSet>& Selection() const { return selectSet_; }
    const std::shared_ptr<automation::EventSource>& Events() const { return events_; }

    /// Replaces the selection and, when `raise`, raises SelectSetChanged
    /// with the selection set, as a user's click would.
    void Select(std::vector<StandinPtr> objects, bool raise = true);
    /// A reference object leading to the occurrence (for Select).
    StandinPtr ReferenceTo(const QString& occurrenceName) const;

    /// Reads a document without its occurrences and selection.
    static DocumentPtr FromJson(const JsonNode& node);
    /// Reads the occurrences and selection of an assembly; `lookup` finds the
    /// session's documents by name.
    void ReadAssembly(const JsonNode& node,
                      const std::function<DocumentPtr(const QString&)>& lookup);
    QJsonObject ToJson() const;

    /// Type codes from the file's names ("part", "draft", "assembly",
    /// "sheetmetal") and back.
    static int32_t TypeFromText(const QString& text, bool* ok);
    static QString TypeText(int32_t type);

private:
    QString name_;
    QString fullName_;
    int32_t type_;
    PropertySetsPtr properties_;
    std::shared_ptr<PropertyTableDefinitions> tables_;
    std::shared_ptr<Variables> variables_;
    std::shared_ptr<RefPlanes> refPlanes_;
    std::shared_ptr<standin::Models> models_;
    std::shared_ptr<Collection<Occurrence>> occurrences_;
    std::shared_ptr<standin::SelectSet> selectSet_;
    std::shared_ptr<automation::EventSource> events_;
};

} // namespace standin
