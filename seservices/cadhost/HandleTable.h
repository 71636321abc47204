// The host's table of object references handed out over the bus, one table
// per client (its unique bus name). An object handed to a client gets a
// 64-bit handle, the same one every time while the client holds it, with a
// count of how often it was handed out; the client's release gives that
// count back, and at zero the reference goes. An event source handed out is
// subscribed for that client while the handle lives, so its events reach the
// client through the event sink. A client leaving the bus drops its table.
//
// A client holds at most a fixed number of references at a time: one that
// asks for objects without end and never releases them would otherwise take
// the host's memory until it leaves. Past the limit a hand-out of a new
// reference fails with E_OUTOFMEMORY; references it holds still come back.
//
// Host thread only. Handles are never used again, so a stale one finds
// nothing.
#pragma once

#include "seservices/automation/Automation.h"
#include "seservices/automation/BusProtocol.h"

#include <QHash>
#include <QString>

#include <functional>
#include <map>

namespace cadhost {

class HandleTable {
public:
    /// Receives an event of a source handed to `client` (`source` is its handle).
    using EventSink = std::function<void(const QString& client, quint64 source,
                                         const QString& eventName, std::vector<Variant>& args)>;
    /// Tells which tag an object travels with (Object or an event-source tag).
    using Classify = std::function<cadbus::Tag(const automation::ObjectPtr& object)>;

    /// The references one client may hold at a time.
    static constexpr int DefaultLimitPerClient = 100000;

    HandleTable(EventSink sink, Classify classify, int limitPerClient = DefaultLimitPerClient);

    /// The object as a value for `client`, counting the hand-out. Throws
    /// AutomationError: DISP_E_TYPEMISMATCH for a reference that is no
    /// automation object, E_OUTOFMEMORY for a new reference of a client that
    /// holds its limit.
    cadbus::WireValue Hand(const QString& client, const ObjectRef& object);
    /// The object of `handle` for `client`, or null when it holds none such.
    automation::ObjectPtr Find(const QString& client, quint64 handle) const;
    /// Gives back `count` hand-outs; the reference goes at zero. A count
    /// larger than what is left releases it; an unknown handle is ignored.
    void Release(const QString& client, quint64 handle, quint32 count);
    /// Drops every reference `client` holds.
    void DropClient(const QString& client);
    bool HasClient(const QString& client) const { return clients_.contains(client); }

    /// Number of references held by all clients together.
    int Live() const;
    /// Number of event sources held (and so subscribed) by all clients.
    int EventSources() const;

private:
    struct Entry {
        automation::ObjectPtr object;
        quint32 count = 0;
        cadbus::Tag tag = cadbus::Tag::Object;
        automation::Subscription subscription;
    };
    struct Client {
        std::map<quint64, Entry> entries;
        QHash<const void*, quint64> byObject;
    };

    EventSink sink_;
    Classify classify_;
    std::map<QString, Client> clients_;
    quint64 next_ = 1;
    int limitPerClient_;
};

} // namespace cadhost
