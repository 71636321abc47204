// SEPhysPropcls: physical properties of a model through Solid Edge.
#include "seservices/SEPhysPropcls.h"

#include "app/Errors.h"
#include "app/SharedState.h"
#include "app/UserLocale.h"
#include "seservices/automation/DispIds.h"

#include <QCoreApplication>

#include <cmath>

namespace {

SEPhysPropcls::EventPump& eventPump() {
    static SEPhysPropcls::EventPump pump;
    return pump;
}

[[maybe_unused]] const bool kStateReset = RegisterStateReset([] { eventPump() = {}; });

void processPendingEventsOnce() {
    if (eventPump()) {
        eventPump()();
    } else if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::processEvents();
    }
}

} // namespace

void SEPhysPropcls::SetEventPump(EventPump pump) {
    eventPump() = std::move(pump);
}

Variant SEPhysPropcls::fieldValue(Field field) const {
    switch (field) {
    case FDensity:
        return Density_;
    case FInput2:
        return Input2_;
    case FA:
        return ResultA_;
    case FB:
        return ResultB_;
    case FMasse:
        return Masse_;
    case FC:
        return ResultC_;
    case FStatus:
        return Status_;
    default:
        return Arrays_[field - FArr1];
    }
}

/// Why a slot is stored as far as it can be: one the callee filled with
/// something that is not a number keeps the field's previous value.
constexpr const char* kKeepsPreviousValue = "a slot that holds no number keeps the field's value";

void SEPhysPropcls::storeField(Field field, const Variant& value) {
    IgnoreFailure(kKeepsPreviousValue, [&] {
        switch (field) {
        case FDensity:
            Density_ = value.toDouble();
            break;
        case FInput2:
            Input2_ = value.toDouble();
            break;
        case FA:
            ResultA_ = value.toDouble();
            break;
        case FB:
            ResultB_ = value.toDouble();
            break;
        case FMasse:
            Masse_ = value.toDouble();
            break;
        case FC:
            ResultC_ = value.toDouble();
            break;
        case FStatus:
            Status_ = value.toLong();
            break;
        default:
            Arrays_[field - FArr1] = value;
            break;
        }
    });
}

bool SEPhysPropcls::callWithFields(const automation::ObjectPtr& object, const char* member,
                                   const std::vector<Field>& order) {
    std::vector<Variant> slots;
    slots.reserve(order.size());
    for (Field field : order) {
        slots.push_back(fieldValue(field));
    }
    bool ok = true;
    try {
        automation::CallRef(object, member, slots);
    } catch (const AppError&) {
        // The description is of no use to the caller: the result says it all.
        ok = false;
    }
    for (std::size_t i = 0; i < order.size() && i < slots.size(); ++i) {
        storeField(order[i], slots[i]);
    }
    if (!ok) {
        return false;
    }
    try {
        processPendingEventsOnce();
    } catch (const AppError&) {
        return false;
    }
    return true;
}

bool SEPhysPropcls::ComputePhysProp(const automation::ObjectPtr& objMod) {
    return callWithFields(objMod, seid::Model::ComputePhysicalProperties,
                          {FDensity, FInput2, FA, FB, FMasse, FArr1, Field(FArr1 + 1),
                           Field(FArr1 + 2), Field(FArr1 + 3), Field(FArr1 + 4), FArr6, FC,
                           FStatus});
}

bool SEPhysPropcls::GetPhysProp(const automation::ObjectPtr& objMod) {
    return callWithFields(objMod, seid::Model::GetPhysicalProperties,
                          {FStatus, FDensity, FInput2, FA, FB, FMasse, FArr1, Field(FArr1 + 1),
                           Field(FArr1 + 2), Field(FArr1 + 3), Field(FArr1 + 4), FArr6, FC});
}

bool SEPhysPropcls::GetUserPhysProp(const automation::ObjectPtr& mPart) {
    return callWithFields(mPart, seid::Document::GetUserPhysicalProperties,
                          {FA, FB, FMasse, FArr1, Field(FArr1 + 1), Field(FArr1 + 2),
                           Field(FArr1 + 3), Field(FArr1 + 4), FArr6});
}

QString SEPhysPropcls::FormatPhysValue(double x) {
    int decimals = 0;
    if (x < 1) {
        decimals = 3;
    } else if (x < 10) {
        decimals = 2;
    } else if (x < 100) {
        decimals = 1;
    }
    // Halves round away from zero, as the platform's number formatting does,
    // and it rounds the value as its 15 significant digits show it: 1.005 is
    // a half there, though its binary value lies just below.
    const double scale = std::pow(10.0, decimals);
    const double shown = QString::number(x * scale, 'g', 15).toDouble();
    const double rounded = std::round(shown) / scale;
    // From 100 on the value has at least the three integer digits of "000".
    QString text = QString::number(rounded, 'f', decimals);
    text.replace(QLatin1Char('.'), UserLocale::DecimalSeparator());
    return text;
}
