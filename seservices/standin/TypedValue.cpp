/*
 * Registers the late-bound members of a typed value, with a put of "Value" converted before it is
 * stored.
 */
#include "seservices/standin/TypedValue.h"

namespace standin {

TypedValue::TypedValue(QString className, QString name, int32_t type, const MemberIds& ids)
    : StandinObject(std::move(className)), name_(std::move(name)), type_(type) {
    // "Name" and "Type" get no setter, so a put fails with DISP_E_MEMBERNOTFOUND.
    AddProperty(QStringLiteral("Name"), ids.name, [this](Args&) { return Variant(name_); });
    AddProperty(
        QStringLiteral("Value"), ids.value, [this](Args&) { return value_; },
        [this](Args&, const Variant& value) { SetValue(value); });
    AddProperty(QStringLiteral("Type"), ids.type, [this](Args&) { return Variant(type_); });
}

} // namespace standin
