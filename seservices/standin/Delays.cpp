/*
 * Keeps one process-wide list of armed delays and a running sum of waits. Note looks for an entry
 * matching the call, counts it down and adds its wait to the sum, which TakeNoted hands out and
 * sets back to zero.
 */
#include "seservices/standin/Delays.h"

#include "app/SharedState.h"

#include "seservices/standin/Session.h"
#include "seservices/standin/StandinObject.h"

#include <vector>

namespace standin::Delays {

namespace {

struct Armed {
    // Tells whether the target still lives; the address alone is not enough, because a later
    // object may be given the same one.
    std::weak_ptr<automation::Object> target;
    const void* targetAddress = nullptr;
    automation::Member member;
    int milliseconds = 0;
    int times = 1;
};

struct State {
    std::vector<Armed> armed;
    int noted = 0;
};

State& state() {
    static State s;
    return s;
}

[[maybe_unused]] const bool kStateReset = RegisterStateReset(&Clear);

} // namespace

void Arm(const automation::ObjectPtr& target, const automation::Member& member, int milliseconds,
         int times) {
    if (!target) {
        throw AppError(-1, QStringLiteral("Verzögerung für ein leeres Objekt"),
                       QStringLiteral("standin::Delays"));
    }
    if (milliseconds < 0) {
        throw AppError(-1, QStringLiteral("Negative Verzögerung %1 ms").arg(milliseconds),
                       QStringLiteral("standin::Delays"));
    }
    state().armed.push_back(Armed{target, target.get(), member, milliseconds, times});
}

void Arm(const QString& path, const automation::Member& member, int milliseconds, int times) {
    Arm(Session::Resolve(path), member, milliseconds, times);
}

void Clear() {
    state() = State{};
}

void Note(const StandinObject& object, const QString& memberName, automation::DispId id) {
    // Only the first usable match counts. With 100 ms and then 200 ms armed once each for the same
    // member, the first call notes 100 and the second 200.
    for (Armed& a : state().armed) {
        if (a.times == 0 || a.target.expired() ||
            a.targetAddress != static_cast<const automation::Object*>(&object)) {
            continue;
        }
        if (!NamesMember(a.member, memberName, id)) {
            continue;
        }
        // Negative counts such as Always are never reduced. An entry that reaches 0 stays in the
        // list and is skipped from then on.
        if (a.times > 0) {
            --a.times;
        }
        state().noted += a.milliseconds;
        return;
    }
}

int TakeNoted() {
    const int noted = state().noted;
    state().noted = 0;
    return noted;
}

} // namespace standin::Delays
