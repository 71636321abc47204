// Fault injection for the stand-in CAD application: a test makes one member
// of one object (or of every object of a kind) fail with a chosen HRESULT,
// once, a number of times, or every time, on reads and calls, on puts, or on
// both. Objects are addressed by pointer or by a path of the current session
// (see Session::Resolve):
//
//   Faults::Arm("doc:Teil1.par/Properties(Custom)/Item(WST)", "Value",
//               {.code = automation::E_FAIL, .on = FaultOn::Put});
//   Faults::ArmKind("PropertySet", seid::PropertySet::Save, {.times = Faults::Always});
//
// Faults live until used up or until Clear(); Session::Stop clears them.
#pragma once

#include "seservices/automation/Automation.h"

#include <QString>

#include <optional>

namespace standin {

class StandinObject;

enum class FaultOn {
    Any,  ///< every call of the member
    Read, ///< property reads and method calls
    Put   ///< property puts
};

struct Fault {
    int32_t code = automation::E_FAIL;
    /// How many calls fail; Faults::Always for every call.
    int times = 1;
    FaultOn on = FaultOn::Any;
    /// The error's description; empty gives a generic one naming the member.
    QString description = QString();
};

namespace Faults {

constexpr int Always = -1;

/// Makes `member` of `target` fail as `fault` says.
void Arm(const automation::ObjectPtr& target, const automation::Member& member, Fault fault = {});
/// The same for the object at `path` in the current session; fails with
/// AppError when the path leads nowhere.
void Arm(const QString& path, const automation::Member& member, Fault fault = {});
/// Makes `member` fail on every object of the kind `className`.
void ArmKind(const QString& className, const automation::Member& member, Fault fault = {});

/// Removes every armed fault.
void Clear();
/// Number of armed faults that have calls left to fail.
int Pending();

/// For StandinObject: the fault the call is to fail with, counting it used.
std::optional<Fault> Take(const StandinObject& object, const QString& memberName,
                          automation::DispId id, automation::InvokeKind kind);

} // namespace Faults

} // namespace standin
