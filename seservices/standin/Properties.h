// Document properties of the stand-in: the property sets of a document
// ("Properties"), one property set, one property. The same objects hold the
// properties of a document file opened through the file-properties component
// (FileProperties.h), which shows them through interfaces of its own.
//
// Behaviour the callers rely on:
// - sets and properties are found by name (letter case free, never trimmed)
//   or by position from 1; a missing one fails with E_INVALIDARG;
// - only the set "Custom" takes new properties and lets properties be
//   deleted; the other sets refuse with E_FAIL;
// - a property keeps the kind of its value (text, number, date, yes/no):
//   assigning a value of another kind fails with E_FAIL, as the CAD system
//   refuses to change a property's type; deleting and adding it again works;
// - changes are visible at once; "Save" (commit) only counts.
#pragma once

#include "seservices/standin/SessionJson.h"
#include "seservices/standin/StandinObject.h"

namespace standin {

class PropertySet;

class Property : public StandinObject {
public:
    Property(QString name, Variant value, int32_t id);

    QString ItemName() const override { return name_; }
    const QString& Name() const { return name_; }
    const Variant& Value() const { return value_; }
    int32_t Id() const { return id_; }
    /// Assigns a value of the property's kind; fails with E_FAIL for another kind.
    void SetValue(const Variant& value);
    /// Removes the property from its set; fails with E_FAIL outside "Custom".
    void Delete();
    /// Text naming the kind of the value: "Text", "Zahl", "Datum", "Ja/Nein".
    QString KindName() const;

private:
    friend class PropertySet;
    QString name_;
    Variant value_;
    int32_t id_;
    std::weak_ptr<PropertySet> set_;
};

using PropertyPtr = std::shared_ptr<Property>;

class PropertySet : public Collection<Property> {
public:
    explicit PropertySet(QString name);

    QString ItemName() const override { return name_; }
    const QString& Name() const { return name_; }
    /// True for the set that takes new properties ("Custom").
    bool Editable() const;
    /// Adds a property; fails with E_FAIL outside "Custom" or when it exists.
    PropertyPtr AddNew(const QString& name, const Variant& value);
    void Commit() { ++commits_; }
    int Commits() const { return commits_; }

    static std::shared_ptr<PropertySet> FromJson(const JsonNode& node);
    QJsonObject ToJson() const;

private:
    friend class Property;
    QString name_;
    int commits_ = 0;
    int32_t nextId_ = 2;
};

using PropertySetPtr = std::shared_ptr<PropertySet>;

class PropertySets : public Collection<PropertySet> {
public:
    PropertySets();

    /// The sets a new document has: SummaryInformation,
    /// DocumentSummaryInformation, ExtendedSummaryInformation,
    /// ProjectInformation, MechanicalModeling and Custom, all empty.
    static std::shared_ptr<PropertySets> Standard();
    /// The sets listed under "properties" of a document; Standard() when the
    /// key is missing.
    static std::shared_ptr<PropertySets> FromJson(const JsonNode& document);
    QJsonArray ToJson() const;
};

using PropertySetsPtr = std::shared_ptr<PropertySets>;

/// Kinds of property values: 0 text, 1 number, 2 date, 3 yes/no, -1 none of them.
int PropertyValueKind(const Variant& value);

} // namespace standin
