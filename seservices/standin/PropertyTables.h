// Property tables of a stand-in document ("PropertyTableDefinitions"): named
// tables, each with named, typed properties holding one value.
//
// Behaviour the callers rely on:
// - tables and properties are found by position from 1 (or by exact name);
//   names are stored as given, blanks included, and compared exactly;
// - "Add" refuses a name that exists exactly (E_FAIL);
// - a property's value is converted to its type on assignment (1 double,
//   2 text, 3 16-bit integer; any other type keeps the value as given), and a
//   value that does not convert fails with DISP_E_TYPEMISMATCH or
//   DISP_E_OVERFLOW.
#pragma once

#include "seservices/standin/SessionJson.h"
#include "seservices/standin/StandinObject.h"
#include "seservices/standin/TypedValue.h"

namespace standin {

/// A property of a property table: type codes 1 (double), 2 (text), 3 (16-bit
/// integer).
class TableProperty : public TypedValue {
public:
    TableProperty(QString name, int32_t type);

protected:
    Variant Converted(const Variant& value) const override;
};

using TablePropertyPtr = std::shared_ptr<TableProperty>;

class TableProperties : public Collection<TableProperty> {
public:
    TableProperties();
    TablePropertyPtr AddNew(const QString& name, int32_t type);
};

class PropertyTableDefinition : public StandinObject {
public:
    explicit PropertyTableDefinition(QString name);

    QString ItemName() const override { return name_; }
    const QString& Name() const { return name_; }
    const std::shared_ptr<TableProperties>& Properties() const { return properties_; }

    static std::shared_ptr<PropertyTableDefinition> FromJson(const JsonNode& node);
    QJsonObject ToJson() const;

private:
    QString name_;
    std::shared_ptr<TableProperties> properties_;
};

using PropertyTableDefinitionPtr = std::shared_ptr<PropertyTableDefinition>;

class PropertyTableDefinitions : public Collection<PropertyTableDefinition> {
public:
    PropertyTableDefinitions();
    PropertyTableDefinitionPtr AddNew(const QString& name);

    /// The tables under "propertyTables" of a document (none when missing).
    static std::shared_ptr<PropertyTableDefinitions> FromJson(const JsonNode& document);
    QJsonArray ToJson() const;
};

} // namespace standin
