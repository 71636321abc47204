// SEPropTablecls: one property of one property table of a part document.
#include "seservices/SEPropTablecls.h"

#include "app/Additional.h"
#include "app/Errors.h"
#include "seservices/automation/DispIds.h"

using automation::CallRef;
using automation::Get;
using automation::GetObject;
using automation::ObjectPtr;
using automation::Put;

namespace {

/// The table definition at positions 1 to `count` of the part whose name,
/// read through `nameMember` and trimmed of blanks when `trimmed`, equals
/// `name` exactly; null when none does. Definitions that do not match are let
/// go before the next is taken.
ObjectPtr findTable(const ObjectPtr& part, int32_t count, const automation::Member& nameMember,
                    bool trimmed, const QString& name) {
    for (int32_t i = 1; i <= count; ++i) {
        ObjectPtr table = GetObject(part, seid::Document::PropertyTableDefinitions, {i});
        const QString tableName = Get(table, nameMember).toText();
        if ((trimmed ? Additional::TrimBlanks(tableName) : tableName) == name) {
            return table;
        }
    }
    return nullptr;
}

/// The property of the collection whose name equals `name` exactly, or null.
ObjectPtr findProperty(const ObjectPtr& properties, const QString& name) {
    const int32_t count = Get(properties, seid::TableProperties::Count).toLong();
    for (int32_t c = 1; c <= count; ++c) {
        ObjectPtr property = GetObject(properties, seid::TableProperties::Item, {c});
        if (Get(property, seid::TableProperty::Name).toText() == name) {
            return property;
        }
    }
    return nullptr;
}

/// Releases both working references on every way out of an operation.
struct ReleaseOnExit {
    ObjectPtr& a;
    ObjectPtr& b;
    ~ReleaseOnExit() {
        b.reset();
        a.reset();
    }
};

} // namespace

bool SEPropTablecls::ReadProp(const ObjectPtr& ActPart, const QString& sTableName,
                              const QString& sPropName) {
    ReleaseOnExit release{objTableDef_, objTableProp_};
    try {
        const int32_t tableCount = Get(GetObject(ActPart, seid::Document::PropertyTableDefinitions),
                                       seid::PropertyTableDefinitions::Count)
                                       .toLong();
        if (tableCount == 0) {
            return false;
        }
        objTableDef_ =
            findTable(ActPart, tableCount, seid::PropertyTableDefinition::Name, true, sTableName);
        if (!objTableDef_) {
            return false;
        }
        objTableProp_ = findProperty(
            GetObject(objTableDef_, seid::PropertyTableDefinition::Properties), sPropName);
        if (!objTableProp_) {
            return false;
        }
        // Convert first, so that a failed conversion leaves every field alone.
        const int32_t type = Get(objTableProp_, seid::TableProperty::Type).toLong();
        const Variant value = Get(objTableProp_, seid::TableProperty::Value);
        if (type == secode::TablePropertyDouble) {
            DoubleValue_ = value.toDouble();
            Value_ = Variant(DoubleValue_);
        } else if (type == secode::TablePropertyInteger) {
            IntegerValue_ = value.toInteger();
            Value_ = Variant(IntegerValue_);
        } else {
            StringValue_ = value.toText();
            Value_ = Variant(StringValue_);
        }
        return true;
    } catch (const AppError&) {
        return false;
    }
}

bool SEPropTablecls::WriteProp(const ObjectPtr& ActPart, const QString& sTableName,
                               const QString& sPropName, int32_t PropType,
                               const Variant& vPropValue) {
    ReleaseOnExit release{objTableDef_, objTableProp_};
    try {
        const ObjectPtr tables = GetObject(ActPart, seid::Document::PropertyTableDefinitions);
        const int32_t tableCount = Get(tables, seid::PropertyTableDefinitions::Count).toLong();
        objTableDef_ = findTable(ActPart, tableCount, seid::PropertyTableDefinition::NameByName,
                                 false, sTableName);
        if (!objTableDef_) {
            objTableDef_ = automation::AsObject(
                automation::Call(tables, seid::PropertyTableDefinitions::Add, {sTableName}));
        }

        const ObjectPtr props = GetObject(objTableDef_, seid::PropertyTableDefinition::Properties);
        objTableProp_ = findProperty(props, sPropName);
        if (!objTableProp_) {
            std::vector<Variant> args{sPropName, Variant(PropType)};
            objTableProp_ = automation::AsObject(CallRef(props, seid::TableProperties::Add, args));
        }

        // The value is converted by the code asked for, not by the type the
        // table stores.
        switch (PropType) {
        case secode::TablePropertyText:
            Put(objTableProp_, seid::TableProperty::Value, vPropValue.toText());
            break;
        case secode::TablePropertyDouble:
            Put(objTableProp_, seid::TableProperty::Value, vPropValue.toDouble());
            break;
        case secode::TablePropertyInteger:
            Put(objTableProp_, seid::TableProperty::Value, vPropValue.toInteger());
            break;
        default:
            break;
        }
        return true;
    } catch (const AppError&) {
        return false;
    }
}
