// SEPropTablecls: one property of one property table of a part document.
#include "seservices/SEPropTablecls.h"

#include "app/Additional.h"
#include "seservices/automation/DispIds.h"

#include <exception>

using automation::CallRef;
using automation::Get;
using automation::GetObject;
using automation::ObjectPtr;
using automation::Put;

namespace {

/// The text without leading and trailing blanks (other white space stays).
QString trimBlanks(const QString& text) {
    return Additional::TrimStrings(text, {QStringLiteral(" ")});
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
        for (int32_t i = 1; i <= tableCount; ++i) {
            objTableDef_ = GetObject(ActPart, seid::Document::PropertyTableDefinitions, {i});
            if (trimBlanks(Get(objTableDef_, seid::PropertyTableDefinition::Name).toText()) ==
                sTableName) {
                break;
            }
            objTableDef_.reset();
        }
        if (!objTableDef_) {
            return false;
        }
        const ObjectPtr props = GetObject(objTableDef_, seid::PropertyTableDefinition::Properties);
        const int32_t propCount = Get(props, seid::TableProperties::Count).toLong();
        for (int32_t c = 1; c <= propCount; ++c) {
            objTableProp_ = GetObject(props, seid::TableProperties::Item, {c});
            if (Get(objTableProp_, seid::TableProperty::Name).toText() == sPropName) {
                break;
            }
            objTableProp_.reset();
        }
        if (!objTableProp_) {
            return false;
        }
        // Convert first, so that a failed conversion leaves every field alone.
        const int32_t type = Get(objTableProp_, seid::TableProperty::Type).toLong();
        const Variant value = Get(objTableProp_, seid::TableProperty::Value);
        if (type == secode::TablePropertyDouble) {
            DoubleValue_ = value.toDouble();
        } else if (type == secode::TablePropertyInteger) {
            IntegerValue_ = value.toInteger();
        } else {
            StringValue_ = value.toText();
        }
        return true;
    } catch (const std::exception&) {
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
        for (int32_t i = 1; i <= tableCount; ++i) {
            objTableDef_ = GetObject(ActPart, seid::Document::PropertyTableDefinitions, {i});
            if (Get(objTableDef_, seid::PropertyTableDefinition::NameByName).toText() ==
                sTableName) {
                break;
            }
            objTableDef_.reset();
        }
        if (!objTableDef_) {
            objTableDef_ = automation::AsObject(
                automation::Call(tables, seid::PropertyTableDefinitions::Add, {sTableName}));
        }

        const ObjectPtr props = GetObject(objTableDef_, seid::PropertyTableDefinition::Properties);
        const int32_t propCount = Get(props, seid::TableProperties::Count).toLong();
        for (int32_t c = 1; c <= propCount; ++c) {
            objTableProp_ = GetObject(props, seid::TableProperties::Item, {c});
            if (Get(objTableProp_, seid::TableProperty::Name).toText() == sPropName) {
                break;
            }
            objTableProp_.reset();
        }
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
    } catch (const std::exception&) {
        return false;
    }
}
