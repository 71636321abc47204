// The late-bound automation layer: the call helpers, automation errors, event
// sources with their subscriptions, and the one registry of what runs or can
// be created under a programmatic identifier: running instances, lookups of
// instances elsewhere, creatable classes. Everything runs on the calling
// thread; the registry alone is guarded, because a host connection may
// register from elsewhere. ResetSharedState empties it.
#include "seservices/automation/Automation.h"

#include "app/SharedState.h"

#include <QHash>

#include <algorithm>
#include <mutex>
#include <utility>

namespace automation {

AutomationError::AutomationError(int32_t code, const QString& description, const QString& source)
    : AppError(code, description, source) {}

QString Member::text() const {
    return byId() ? QStringLiteral("#%1").arg(id) : name;
}

Object::~Object() = default;

namespace {

const QString kSource = QStringLiteral("Automation");

[[noreturn]] void throwNotSet(const Member& member) {
    throw AutomationError(
        CTL_E_OBJECTNOTSET,
        QStringLiteral("Objektvariable nicht festgelegt (Aufruf von %1)").arg(member.text()),
        kSource);
}

Variant invoke(const ObjectPtr& object, const Member& member, InvokeKind kind,
               std::vector<Variant>& args) {
    if (!object) {
        throwNotSet(member);
    }
    // The object must outlive its own call even when the call drops the
    // caller's last other reference (an event handler releasing its source).
    const ObjectPtr keep = object;
    return keep->Invoke(member, kind, args);
}

} // namespace

ObjectPtr AsObject(const Variant& value) {
    if (!value.isObject()) {
        throw AutomationError(DISP_E_TYPEMISMATCH,
                              QStringLiteral("Typen unverträglich: kein Objektverweis"), kSource);
    }
    const ObjectRef ref = value.toObject();
    if (!ref) {
        return nullptr;
    }
    ObjectPtr object = std::dynamic_pointer_cast<Object>(ref);
    if (!object) {
        throw AutomationError(DISP_E_TYPEMISMATCH,
                              QStringLiteral("Typen unverträglich: kein Automatisierungsobjekt"),
                              kSource);
    }
    return object;
}

Variant Get(const ObjectPtr& object, const Member& member, std::vector<Variant> args) {
    return invoke(object, member, InvokeKind::PropertyGet, args);
}

ObjectPtr GetObject(const ObjectPtr& object, const Member& member, std::vector<Variant> args) {
    return AsObject(Get(object, member, std::move(args)));
}

void Put(const ObjectPtr& object, const Member& member, const Variant& value,
         std::vector<Variant> args) {
    args.push_back(value);
    invoke(object, member, InvokeKind::PropertyPut, args);
}

Variant Call(const ObjectPtr& object, const Member& member, std::vector<Variant> args) {
    return invoke(object, member, InvokeKind::Method, args);
}

Variant CallRef(const ObjectPtr& object, const Member& member, std::vector<Variant>& args) {
    return invoke(object, member, InvokeKind::Method, args);
}

// --- Subscriptions ---------------------------------------------------------

Subscription::~Subscription() {
    Unsubscribe();
}

Subscription::Subscription(Subscription&& other) noexcept
    : source_(std::move(other.source_)), id_(other.id_) {
    other.source_.reset();
    other.id_ = 0;
}

Subscription& Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        Unsubscribe();
        source_ = std::move(other.source_);
        id_ = other.id_;
        other.source_.reset();
        other.id_ = 0;
    }
    return *this;
}

void Subscription::Unsubscribe() {
    if (const auto source = source_.lock()) {
        source->unsubscribe(id_);
    }
    source_.reset();
    id_ = 0;
}

bool Subscription::Active() const {
    const auto source = source_.lock();
    if (!source || id_ == 0) {
        return false;
    }
    return std::any_of(source->entries_.begin(), source->entries_.end(),
                       [this](const EventSource::Entry& e) { return e.id == id_; });
}

// --- Event sources ---------------------------------------------------------

Variant EventSource::Invoke(const Member& member, InvokeKind, std::vector<Variant>&) {
    // An event source only delivers events; it has no callable members.
    throw AutomationError(member.byId() ? DISP_E_MEMBERNOTFOUND : DISP_E_UNKNOWNNAME,
                          QStringLiteral("Unbekannter Member: %1").arg(member.text()),
                          QStringLiteral("EventSource"));
}

Subscription EventSource::Subscribe(EventHandler handler) {
    // A subscription finds its source again through a weak reference; a
    // source held by no shared pointer could not be left, so it takes none.
    const std::shared_ptr<Object> self = weak_from_this().lock();
    if (!self) {
        throw AutomationError(E_POINTER,
                              QStringLiteral("Die Ereignisquelle wird von keinem Verweis gehalten"),
                              QStringLiteral("EventSource"));
    }
    const int id = nextId_++;
    entries_.push_back({id, std::make_shared<EventHandler>(std::move(handler))});
    Subscription subscription(std::static_pointer_cast<EventSource>(self), id);
    SubscribersChanged();
    return subscription;
}

void EventSource::Raise(const QString& eventName, std::vector<Variant> args) {
    // Keep the source alive while its handlers run, and call only those
    // still subscribed when their turn comes.
    const std::shared_ptr<Object> keep = weak_from_this().lock();
    std::vector<Entry> snapshot = entries_;
    for (const Entry& entry : snapshot) {
        const bool stillSubscribed =
            std::any_of(entries_.begin(), entries_.end(),
                        [&entry](const Entry& e) { return e.id == entry.id; });
        if (stillSubscribed) {
            (*entry.handler)(eventName, args);
        }
    }
}

int EventSource::SubscriberCount() const {
    return static_cast<int>(entries_.size());
}

void EventSource::unsubscribe(int id) {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [id](const Entry& e) { return e.id == id; }),
                   entries_.end());
    // The caller (Subscription::Unsubscribe) holds the source through this
    // call, so the hook may drop the source's last other reference.
    SubscribersChanged();
}

Subscription Subscribe(const Variant& source, EventHandler handler) {
    const auto events = std::dynamic_pointer_cast<EventSource>(AsObject(source));
    if (!events) {
        throw AutomationError(E_NOINTERFACE, QStringLiteral("Das Objekt liefert keine Ereignisse"),
                              kSource);
    }
    return events->Subscribe(std::move(handler));
}

// --- Running objects -------------------------------------------------------

namespace RunningObjects {
namespace {

/// What is registered under one programmatic identifier.
struct Entry {
    ObjectPtr instance; ///< a running instance of this process
    Factory lookup;     ///< a lookup of a running instance elsewhere
    Factory create;     ///< a creatable class
    bool empty() const { return !instance && !lookup && !create; }
};

struct Registry {
    std::mutex mutex;
    QHash<QString, Entry> entries;
};

Registry& registry() {
    static Registry r;
    return r;
}

[[maybe_unused]] const bool kStateReset = RegisterStateReset(&Clear);

// Programmatic identifiers compare without regard to letter case.
QString key(const QString& progId) {
    return progId.trimmed().toLower();
}

/// Changes the entry of `progId` under the lock; an entry left empty goes.
/// What `change` moves out of the entry ends in the caller, outside the lock:
/// the end of an instance may call back in.
template <class Change> void update(const QString& progId, Change&& change) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const QString k = key(progId);
    Entry& entry = r.entries[k];
    change(entry);
    if (entry.empty()) {
        r.entries.remove(k);
    }
}

/// A copy of the entry of `progId` (empty when none), taken under the lock.
Entry find(const QString& progId) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.entries.value(key(progId));
}

} // namespace

void Register(const QString& progId, ObjectPtr instance) {
    ObjectPtr replaced;
    update(progId, [&](Entry& e) { replaced = std::exchange(e.instance, std::move(instance)); });
}

void Revoke(const QString& progId) {
    ObjectPtr released;
    update(progId, [&](Entry& e) { released = std::exchange(e.instance, nullptr); });
}

void RegisterLookup(const QString& progId, Factory lookup) {
    Factory replaced;
    update(progId, [&](Entry& e) { replaced = std::exchange(e.lookup, std::move(lookup)); });
}

void RevokeLookup(const QString& progId) {
    Factory released;
    update(progId, [&](Entry& e) { released = std::exchange(e.lookup, nullptr); });
}

ObjectPtr GetActiveObject(const QString& progId) {
    const Entry entry = find(progId);
    if (entry.instance) {
        return entry.instance;
    }
    // The lookup runs outside the lock: it may wait for another process.
    ObjectPtr object = entry.lookup ? entry.lookup() : nullptr;
    if (!object) {
        throw AutomationError(MK_E_UNAVAILABLE,
                              QStringLiteral("Keine laufende Instanz von %1").arg(progId), kSource);
    }
    return object;
}

void RegisterClass(const QString& progId, Factory factory) {
    Factory replaced;
    update(progId, [&](Entry& e) { replaced = std::exchange(e.create, std::move(factory)); });
}

void RevokeClass(const QString& progId) {
    Factory released;
    update(progId, [&](Entry& e) { released = std::exchange(e.create, nullptr); });
}

ObjectPtr CreateObject(const QString& progId) {
    const Entry entry = find(progId);
    ObjectPtr object = entry.create ? entry.create() : nullptr;
    if (!object) {
        throw AutomationError(REGDB_E_CLASSNOTREG,
                              QStringLiteral("Klasse nicht registriert: %1").arg(progId), kSource);
    }
    return object;
}

void Clear() {
    QHash<QString, Entry> released;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        released.swap(r.entries);
    }
}

} // namespace RunningObjects

} // namespace automation
