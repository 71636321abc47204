// SEPropTablecls: one property of one property table of a part document.
#include "seservices/SEPropTablecls.h"

#include <exception>

using automation::CallRef;
using automation::DispId;
using automation::Get;
using automation::GetObject;
using automation::ObjectPtr;
using automation::Put;

namespace {

// Table definition.
constexpr DispId kDefName = 3;
constexpr DispId kDefProperties = 6;
// Property collection of a table definition.
constexpr DispId kPropsCount = 5;
constexpr DispId kPropsItem = 0; // position from 1
constexpr DispId kPropsAdd = 6;  // name, type code by reference
// Table property.
constexpr DispId kPropValue = 0;
constexpr DispId kPropName = 3;
constexpr DispId kPropType = 4;

constexpr int32_t kTypeDouble = 1;
constexpr int32_t kTypeText = 2;
constexpr int32_t kTypeInteger = 3;

const char* const kTableDefinitions = "PropertyTableDefinitions";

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
        const int32_t tableCount = Get(GetObject(ActPart, kTableDefinitions), "Count").toLong();
        if (tableCount == 0) {
            return false;
        }
        for (int32_t i = 1; i <= tableCount; ++i) {
            objTableDef_ = GetObject(ActPart, kTableDefinitions, {i});
            if (Get(objTableDef_, kDefName).toText().trimmed() == sTableName) {
                break;
            }
            objTableDef_.reset();
        }
        if (!objTableDef_) {
            return false;
        }
        const ObjectPtr props = GetObject(objTableDef_, kDefProperties);
        const int32_t propCount = Get(props, kPropsCount).toLong();
        for (int32_t c = 1; c <= propCount; ++c) {
            objTableProp_ = GetObject(props, kPropsItem, {c});
            if (Get(objTableProp_, kPropName).toText() == sPropName) {
                break;
            }
            objTableProp_.reset();
        }
        if (!objTableProp_) {
            return false;
        }
        // Convert first, so that a failed conversion leaves every field alone.
        const int32_t type = Get(objTableProp_, kPropType).toLong();
        const Variant value = Get(objTableProp_, kPropValue);
        if (type == kTypeDouble) {
            DoubleValue_ = value.toDouble();
        } else if (type == kTypeInteger) {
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
        const ObjectPtr tables = GetObject(ActPart, kTableDefinitions);
        const int32_t tableCount = Get(tables, "Count").toLong();
        for (int32_t i = 1; i <= tableCount; ++i) {
            objTableDef_ = GetObject(ActPart, kTableDefinitions, {i});
            if (Get(objTableDef_, "Name").toText() == sTableName) {
                break;
            }
            objTableDef_.reset();
        }
        if (!objTableDef_) {
            objTableDef_ = automation::AsObject(automation::Call(tables, "Add", {sTableName}));
        }

        const ObjectPtr props = GetObject(objTableDef_, kDefProperties);
        const int32_t propCount = Get(props, kPropsCount).toLong();
        for (int32_t c = 1; c <= propCount; ++c) {
            objTableProp_ = GetObject(props, kPropsItem, {c});
            if (Get(objTableProp_, kPropName).toText() == sPropName) {
                break;
            }
            objTableProp_.reset();
        }
        if (!objTableProp_) {
            std::vector<Variant> args{sPropName, Variant(PropType)};
            objTableProp_ = automation::AsObject(CallRef(props, kPropsAdd, args));
        }

        // The value is converted by the code asked for, not by the type the
        // table stores.
        switch (PropType) {
        case kTypeText:
            Put(objTableProp_, kPropValue, vPropValue.toText());
            break;
        case kTypeDouble:
            Put(objTableProp_, kPropValue, vPropValue.toDouble());
            break;
        case kTypeInteger:
            Put(objTableProp_, kPropValue, vPropValue.toInteger());
            break;
        default:
            break;
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
