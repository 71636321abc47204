// Delayed answers of the stand-in CAD application, beside its fault
// injection: a test or script makes the answer to one member of one object
// wait a number of milliseconds, once, a number of times, or every time, so
// that something the user does in the CAD application (another selection)
// happens while the tool waits for that call. Objects are addressed by
// pointer or by a path of the current session (see Session::Resolve):
//
//   Delays::Arm("doc:Rohr.par/Models(1)", "ComputePhysicalProperties", 1500);
//
// The object model itself never waits: every call notes the delay armed for
// it, and the CAD host (seservices/cadhost) takes the sum after each call
// and holds back that call's answer while it goes on serving. In the same
// process nobody takes it, and the calls answer at once.
//
// Delays live until used up or until Clear(); Session::Stop clears them.
#pragma once

#include "seservices/automation/Automation.h"

#include <QString>

namespace standin {

class StandinObject;

namespace Delays {

constexpr int Always = -1;

/// Makes the answer to `member` of `target` wait `milliseconds`, for the
/// next `times` calls (Always: every call). Throws AppError for a null
/// target or a negative wait.
void Arm(const automation::ObjectPtr& target, const automation::Member& member, int milliseconds,
         int times = 1);
/// The same for the object at `path` in the current session; fails with
/// AppError when the path leads nowhere.
void Arm(const QString& path, const automation::Member& member, int milliseconds, int times = 1);

/// Removes every armed delay and forgets the waits noted.
void Clear();

/// For StandinObject: notes the wait armed for this call, counting it used.
void Note(const StandinObject& object, const QString& memberName, automation::DispId id);
/// The sum of the waits noted since the last call, in milliseconds; starts
/// the sum afresh.
int TakeNoted();

} // namespace Delays

} // namespace standin
