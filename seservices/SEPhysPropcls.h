// SEPhysPropcls: Solid Edge's physical-property calculation of a model. The
// density write of the stock feature sets Density and calls ComputePhysProp
// with the part's first model; the class also reads the stored and the
// user-defined physical properties.
//
// The value fields are handed to Solid Edge by reference, so each call fills
// them in place; fields filled before a failure keep their new values. No
// operation shows a message or touches LastMessage. User-interface thread
// only: after each call the pending events of the user interface run once,
// while the operation is still on the call stack.
#pragma once

#include "app/Variant.h"
#include "seservices/automation/Automation.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class SEPhysPropcls {
public:
    /// Runs "ComputePhysicalProperties" of the model with the 13 fields:
    /// Density, the second input, results A and B, Masse, the six result
    /// arrays, result C, Status. True when the call succeeded.
    bool ComputePhysProp(const automation::ObjectPtr& objMod);
    /// Runs "GetPhysicalProperties" of the model with the 13 fields: Status,
    /// Density, the second input, A, B, Masse, the six arrays, C.
    bool GetPhysProp(const automation::ObjectPtr& objMod);
    /// Runs "GetUserPhysicalProperties" of the part with 9 fields: A, B,
    /// Masse, the six arrays.
    bool GetUserPhysProp(const automation::ObjectPtr& mPart);

    /// Status of the last call; 0 until a call filled it.
    int32_t Status() const { return Status_; }
    /// The density the next computation uses; 0 until written.
    void Density(double dVal) { Density_ = dVal; }
    /// Mass of the last call; 0 until a call filled it.
    double Masse() const { return Masse_; }

    /// Lets the user interface process its pending events once. The default
    /// runs QCoreApplication::processEvents when an application object
    /// exists; tests replace it. An empty function restores the default.
    using EventPump = std::function<void()>;
    static void SetEventPump(EventPump pump);

private:
    friend struct SEPhysPropclsProbe;

    /// Formats a value by its size: below 1 (and every negative value) with
    /// three decimals, below 10 with two, below 100 with one, from 100 on
    /// without decimals and at least three integer digits; the decimal
    /// separator is the user's.
    static QString FormatPhysValue(double x);

    enum Field { FDensity, FInput2, FA, FB, FMasse, FArr1, FArr6 = FArr1 + 5, FC, FStatus };
    /// Calls `member` with the fields in `order` by reference and copies what
    /// the callee left in the slots back into the fields, also after a
    /// failure. Then lets pending events run once.
    bool callWithFields(const automation::ObjectPtr& object, const char* member,
                        const std::vector<Field>& order);
    Variant fieldValue(Field field) const;
    void storeField(Field field, const Variant& value);

    double Density_ = 0;
    double Input2_ = 0;
    double ResultA_ = 0;
    double ResultB_ = 0;
    double Masse_ = 0;
    std::array<Variant, 6> Arrays_{
        Variant(std::vector<Variant>{}), Variant(std::vector<Variant>{}),
        Variant(std::vector<Variant>{}), Variant(std::vector<Variant>{}),
        Variant(std::vector<Variant>{}), Variant(std::vector<Variant>{})};
    double ResultC_ = 0;
    int32_t Status_ = 0;
};
