// The late-bound automation interface through which the program reaches the
// CAD application: objects called by member name or dispatch id, with
// arguments by value or by reference, returning Variants that may hold
// further objects; automation errors with their codes; event sources with
// subscriptions; and the lookup of running instances and creatable classes.
//
// Behind it stands the stand-in CAD application (seservices/standin) in the
// same process, or the CAD host program reached over the session bus
// (BusConnection, BusLookup). Callers never see which.
#pragma once

#include "app/Errors.h"
#include "app/Variant.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace automation {

using DispId = int32_t;
constexpr DispId DISPID_UNKNOWN = -1;

/// HRESULT codes the program and the stand-in use.
constexpr int32_t S_OK = 0;
constexpr int32_t E_FAIL = static_cast<int32_t>(0x80004005u);
constexpr int32_t E_INVALIDARG = static_cast<int32_t>(0x80070057u);
constexpr int32_t E_POINTER = static_cast<int32_t>(0x80004003u);
constexpr int32_t E_OUTOFMEMORY = static_cast<int32_t>(0x8007000Eu);
constexpr int32_t E_NOINTERFACE = static_cast<int32_t>(0x80004002u);
constexpr int32_t E_ACCESSDENIED = static_cast<int32_t>(0x80070005u);
constexpr int32_t STG_E_FILENOTFOUND = static_cast<int32_t>(0x80030002u);
constexpr int32_t DISP_E_MEMBERNOTFOUND = static_cast<int32_t>(0x80020003u);
constexpr int32_t DISP_E_UNKNOWNNAME = static_cast<int32_t>(0x80020006u);
constexpr int32_t DISP_E_BADPARAMCOUNT = static_cast<int32_t>(0x8002000Eu);
constexpr int32_t DISP_E_TYPEMISMATCH = static_cast<int32_t>(0x80020005u);
constexpr int32_t DISP_E_OVERFLOW = static_cast<int32_t>(0x8002000Au);
constexpr int32_t DISP_E_BADINDEX = static_cast<int32_t>(0x8002000Bu);
constexpr int32_t MK_E_UNAVAILABLE = static_cast<int32_t>(0x800401E3u);
constexpr int32_t REGDB_E_CLASSNOTREG = static_cast<int32_t>(0x80040154u);
/// "Object variable not set" (error 91) as an HRESULT: a call on Nothing.
constexpr int32_t CTL_E_OBJECTNOTSET = static_cast<int32_t>(0x800A005Bu);

/// A failed automation call: its HRESULT, a description and a source.
class AutomationError : public AppError {
public:
    AutomationError(int32_t code, const QString& description, const QString& source);
    int32_t Code() const { return Number(); }
};

/// What is called: a member by name (letter case free) or by dispatch id.
struct Member {
    Member(const char* memberName) : name(QString::fromUtf8(memberName)) {}
    Member(const QString& memberName) : name(memberName) {}
    Member(DispId dispId) : id(dispId) {}
    QString name;
    DispId id = DISPID_UNKNOWN;
    bool byId() const { return name.isEmpty(); }
    /// For messages: the name, or "#id".
    QString text() const;
};

enum class InvokeKind { Method, PropertyGet, PropertyPut };

/// An automation object. Implementations answer Invoke; the arguments are
/// slots the callee may write into (by-reference arguments). For a property
/// put the new value is the last argument.
class Object : public VariantObject, public std::enable_shared_from_this<Object> {
public:
    ~Object() override;
    virtual Variant Invoke(const Member& member, InvokeKind kind, std::vector<Variant>& args) = 0;
};

using ObjectPtr = std::shared_ptr<Object>;

/// A variant holding the object reference (Nothing for a null pointer).
inline Variant ToVariant(const ObjectPtr& object) {
    return Variant(ObjectRef(object));
}

/// The object a variant holds; null for Nothing. Throws AutomationError
/// (DISP_E_TYPEMISMATCH) when the variant holds no object reference.
ObjectPtr AsObject(const Variant& value);

/// Property get. Throws AutomationError; calling on a null object throws
/// CTL_E_OBJECTNOTSET.
Variant Get(const ObjectPtr& object, const Member& member, std::vector<Variant> args = {});
/// Property get of an object-valued property.
ObjectPtr GetObject(const ObjectPtr& object, const Member& member, std::vector<Variant> args = {});
/// Property put of `value` (appended after `args`).
void Put(const ObjectPtr& object, const Member& member, const Variant& value,
         std::vector<Variant> args = {});
/// Method call with arguments by value.
Variant Call(const ObjectPtr& object, const Member& member, std::vector<Variant> args = {});
/// Method call with arguments by reference: the callee fills the slots.
Variant CallRef(const ObjectPtr& object, const Member& member, std::vector<Variant>& args);

/// Receives the events of one source, synchronously on the raising thread.
using EventHandler = std::function<void(const QString& eventName, std::vector<Variant>& args)>;

class EventSource;

/// A subscription; unsubscribes when released or on Unsubscribe().
class Subscription {
public:
    Subscription() = default;
    Subscription(std::weak_ptr<EventSource> source, int id) : source_(std::move(source)), id_(id) {}
    ~Subscription();
    Subscription(Subscription&& other) noexcept;
    Subscription& operator=(Subscription&& other) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

    void Unsubscribe();
    bool Active() const;

private:
    std::weak_ptr<EventSource> source_;
    int id_ = 0;
};

/// An event source object (the application's or a document's). Raise calls
/// every handler subscribed at that moment, in subscription order; a handler
/// that unsubscribes another during the call stops it from being called.
class EventSource : public Object {
public:
    Variant Invoke(const Member& member, InvokeKind kind, std::vector<Variant>& args) override;

    /// Subscribes; the handler is called until the subscription is released.
    /// Throws AutomationError (E_POINTER) for a source that no shared pointer
    /// holds, as its subscriptions could not end before the source does.
    Subscription Subscribe(EventHandler handler);
    void Raise(const QString& eventName, std::vector<Variant> args = {});
    int SubscriberCount() const;

protected:
    /// Called after every subscription and every end of one; a source
    /// standing for another process's keeps itself alive while subscribed.
    virtual void SubscribersChanged() {}

private:
    friend class Subscription;
    void unsubscribe(int id);
    struct Entry {
        int id;
        std::shared_ptr<EventHandler> handler;
    };
    std::vector<Entry> entries_;
    int nextId_ = 1;
};

/// Subscribes to the event source held by a variant (e.g. a property get of
/// the application's event-source member). Throws AutomationError when the
/// variant holds no event source.
Subscription Subscribe(const Variant& source, EventHandler handler);

/// Running instances and creatable classes, by programmatic identifier
/// ("SolidEdge.Application", "SolidEdge.FileProperties").
namespace RunningObjects {
using Factory = std::function<ObjectPtr()>;
/// Registers a running instance; replaces an earlier one of the same id.
void Register(const QString& progId, ObjectPtr instance);
void Revoke(const QString& progId);
/// Registers a lookup of a running instance elsewhere (the CAD host on the
/// session bus): asked on every GetActiveObject of the id for which no
/// instance is registered; it throws AutomationError when none runs.
void RegisterLookup(const QString& progId, Factory lookup);
void RevokeLookup(const QString& progId);
/// The running instance: the registered one, else the lookup's. Throws
/// AutomationError (MK_E_UNAVAILABLE) when none.
ObjectPtr GetActiveObject(const QString& progId);
/// Registers a creatable class.
void RegisterClass(const QString& progId, Factory factory);
void RevokeClass(const QString& progId);
/// A new object of the class. Throws AutomationError (REGDB_E_CLASSNOTREG).
ObjectPtr CreateObject(const QString& progId);
/// Removes every registration (tests).
void Clear();
} // namespace RunningObjects

} // namespace automation
