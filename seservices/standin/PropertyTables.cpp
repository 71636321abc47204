/*
 * Keeps the named property tables of a document and offers them, with their typed properties, to
 * automation callers. The tables form one collection, and each table holds a further collection
 * with its properties. Loading runs top down through the two FromJson functions, which report a
 * duplicate name as an error at its place in the file, whereas the Add methods answer one with
 * E_FAIL. ToJson walks the same lists in stored order, so positions survive saving and loading.
 */
#include "seservices/standin/PropertyTables.h"

#include "seservices/automation/DispIds.h"

namespace standin {

using automation::E_FAIL;
using automation::ToVariant;

namespace {
// Names compare exactly: letter case and blanks count.
constexpr Qt::CaseSensitivity kExact = Qt::CaseSensitive;
} // namespace

TableProperty::TableProperty(QString name, int32_t type)
    : TypedValue(
          QStringLiteral("TableProperty"), std::move(name), type,
          {seid::TableProperty::Name, seid::TableProperty::Value, seid::TableProperty::Type}) {}

// The property's type code picks the conversion. An unknown code is not refused: the value passes
// through unchanged.
Variant TableProperty::Converted(const Variant& value) const {
    switch (Type()) {
    case secode::TablePropertyDouble:
        return value.toDouble();
    case secode::TablePropertyText:
        return value.toText();
    case secode::TablePropertyInteger:
        return value.toInteger();
    default:
        return value;
    }
}

TableProperties::TableProperties()
    : Collection<TableProperty>(
          QStringLiteral("TableProperties"),
          {seid::TableProperties::Count, seid::TableProperties::Item, 1, kExact}) {
    // The handler captures this, so it must not outlive the collection.
    AddMethod(QStringLiteral("Add"), seid::TableProperties::Add, [this](Args& args) {
        return ToVariant(AddNew(Arg(args, 0).toText(), Arg(args, 1).toLong()));
    });
}

// The name is checked before anything is created, so a refused call leaves the collection as it
// was. Names differing only in letter case can stand side by side. The new property has no value
// assigned yet; FromJson sets it afterwards.
TablePropertyPtr TableProperties::AddNew(const QString& name, int32_t type) {
    if (Find(name)) {
        Fail(E_FAIL, QStringLiteral("Tabelleneigenschaft \"%1\" gibt es schon").arg(name));
    }
    auto property = std::make_shared<TableProperty>(name, type);
    items.push_back(property);
    return property;
}

PropertyTableDefinition::PropertyTableDefinition(QString name)
    : StandinObject(QStringLiteral("PropertyTableDefinition")), name_(std::move(name)),
      properties_(std::make_shared<TableProperties>()) {
    AddProperty(QStringLiteral("Name"), seid::PropertyTableDefinition::Name,
                [this](Args&) { return Variant(name_); });
    AddProperty(QStringLiteral("Properties"), seid::PropertyTableDefinition::Properties,
                [this](Args& args) { return Collect(properties_, args); });
}

std::shared_ptr<PropertyTableDefinition> PropertyTableDefinition::FromJson(const JsonNode& node) {
    auto table = std::make_shared<PropertyTableDefinition>(node.requiredText("name"));
    for (const JsonNode& p : node.children("properties")) {
        const QString name = p.requiredText("name");
        // Tested here although AddNew tests it too, because fail names the place in the file.
        if (table->properties_->Find(name)) {
            p.fail(QStringLiteral("name"), QStringLiteral("doppelt"));
        }
        // A missing or null type makes a text property.
        auto property =
            table->properties_->AddNew(name, p.integer("type", secode::TablePropertyText));
        // Stored as the file says; a value the type cannot take is refused here.
        const Variant value = p.value("value", "valueType");
        // A failed conversion becomes a SessionError that points at the value. With type 3, for
        // example, 40000 exceeds the 16-bit maximum of 32767 and ends in the catch below.
        try {
            // Without a value in the file nothing is assigned, so Empty is never put through the
            // type conversion.
            if (!value.isEmpty()) {
                property->SetValue(value);
            }
        } catch (const ConversionError&) {
            p.fail(QStringLiteral("value"), QStringLiteral("passt nicht zum Typ"));
        }
    }
    return table;
}

QJsonObject PropertyTableDefinition::ToJson() const {
    QJsonArray properties;
    for (const TablePropertyPtr& p : properties_->items) {
        QJsonObject o{{QStringLiteral("name"), p->Name()}, {QStringLiteral("type"), p->Type()}};
        // "valueType" describes the stored value, "type" the property. The keys must differ,
        // because WriteValue would otherwise overwrite the type code inserted above.
        WriteValue(o, p->Value(), "value", "valueType");
        properties.append(o);
    }
    return QJsonObject{{QStringLiteral("name"), name_}, {QStringLiteral("properties"), properties}};
}

PropertyTableDefinitions::PropertyTableDefinitions()
    : Collection<PropertyTableDefinition>(QStringLiteral("PropertyTableDefinitions"),
                                          {automation::DISPID_UNKNOWN, 0, 1, kExact}) {
    AddMethod(QStringLiteral("Add"), automation::DISPID_UNKNOWN,
              [this](Args& args) { return ToVariant(AddNew(Arg(args, 0).toText())); });
}

PropertyTableDefinitionPtr PropertyTableDefinitions::AddNew(const QString& name) {
    if (Find(name)) {
        Fail(E_FAIL, QStringLiteral("Eigenschaftstabelle \"%1\" gibt es schon").arg(name));
    }
    auto table = std::make_shared<PropertyTableDefinition>(name);
    items.push_back(table);
    return table;
}

std::shared_ptr<PropertyTableDefinitions>
PropertyTableDefinitions::FromJson(const JsonNode& document) {
    auto tables = std::make_shared<PropertyTableDefinitions>();
    for (const JsonNode& t : document.children("propertyTables")) {
        auto table = PropertyTableDefinition::FromJson(t);
        // The name is known only once the table has been read. The finished table is then pushed
        // directly, since AddNew would create an empty one.
        if (tables->Find(table->Name())) {
            t.fail(QStringLiteral("name"), QStringLiteral("doppelt"));
        }
        tables->items.push_back(table);
    }
    return tables;
}

QJsonArray PropertyTableDefinitions::ToJson() const {
    QJsonArray array;
    for (const PropertyTableDefinitionPtr& t : items) {
        array.append(t->ToJson());
    }
    return array;
}

} // namespace standin
