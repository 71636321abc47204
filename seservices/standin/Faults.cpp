/*
 * Keeps one process-wide list of armed faults and hands them out to calls that match. The Arm
 * functions append entries, and Take searches the list on a call and counts the chosen entry down.
 * Used-up entries stay in the list until Clear and are skipped by their zero count.
 */
#include "seservices/standin/Faults.h"

#include "app/SharedState.h"

#include "seservices/standin/Session.h"
#include "seservices/standin/StandinObject.h"

#include <vector>

namespace standin::Faults {

namespace {

struct Armed {
    std::weak_ptr<automation::Object> target; ///< empty for a kind
    // Non-null marks a fault for one object, null one for a kind; Take chooses the comparison by
    // this field.
    const void* targetAddress = nullptr;
    QString className;
    automation::Member member;
    Fault fault;
};

std::vector<Armed>& armed() {
    static std::vector<Armed> list;
    return list;
}

[[maybe_unused]] const bool kStateReset = RegisterStateReset(&Clear);

bool kindMatches(FaultOn on, automation::InvokeKind kind) {
    switch (on) {
    case FaultOn::Any:
        return true;
    case FaultOn::Put:
        return kind == automation::InvokeKind::PropertyPut;
    case FaultOn::Read:
        return kind != automation::InvokeKind::PropertyPut;
    }
    return true;
}

} // namespace

void Arm(const automation::ObjectPtr& target, const automation::Member& member, Fault fault) {
    if (!target) {
        throw AppError(-1, QStringLiteral("Fehler für ein leeres Objekt"),
                       QStringLiteral("standin::Faults"));
    }
    armed().push_back(Armed{target, target.get(), QString(), member, std::move(fault)});
}

void Arm(const QString& path, const automation::Member& member, Fault fault) {
    Arm(Session::Resolve(path), member, std::move(fault));
}

void ArmKind(const QString& className, const automation::Member& member, Fault fault) {
    armed().push_back(Armed{{}, nullptr, className, member, std::move(fault)});
}

void Clear() {
    armed().clear();
}

int Pending() {
    int count = 0;
    for (const Armed& a : armed()) {
        // Always is -1 and so counts as pending too.
        if (a.fault.times != 0) {
            ++count;
        }
    }
    return count;
}

std::optional<Fault> Take(const StandinObject& object, const QString& memberName,
                          automation::DispId id, automation::InvokeKind kind) {
    // Entries are tried in the order they were armed, and the first match wins. Two faults with
    // times = 1 on the same member therefore fail two calls in turn, the first call with the first
    // fault's code.
    for (Armed& a : armed()) {
        if (a.fault.times == 0 || !kindMatches(a.fault.on, kind)) {
            continue;
        }
        if (!NamesMember(a.member, memberName, id)) {
            continue;
        }
        // An address can be reused after its object is destroyed; the expired check keeps a fault
        // from hitting a new object at the old address.
        const bool objectMatches =
            a.targetAddress ? (a.targetAddress == static_cast<const automation::Object*>(&object) &&
                               !a.target.expired())
                            : a.className.compare(object.ClassName(), Qt::CaseInsensitive) == 0;
        if (!objectMatches) {
            continue;
        }
        // Negative counts are left alone, which makes Always last until Clear.
        if (a.fault.times > 0) {
            --a.fault.times;
        }
        return a.fault;
    }
    return std::nullopt;
}

} // namespace standin::Faults
