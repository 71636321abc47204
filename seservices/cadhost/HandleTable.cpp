// Handles per client with hand-out counts, and the event subscriptions that
// live as long as a client holds an event source.
#include "seservices/cadhost/HandleTable.h"

#include <QLocale>

namespace cadhost {

using automation::ObjectPtr;
using cadbus::Tag;
using cadbus::WireValue;

HandleTable::HandleTable(EventSink sink, Classify classify, int limitPerClient)
    : sink_(std::move(sink)), classify_(std::move(classify)), limitPerClient_(limitPerClient) {}

WireValue HandleTable::Hand(const QString& client, const ObjectRef& object) {
    // Converted before the client's table is touched, so a reference that is no automation object
    // throws without leaving an empty table behind.
    const ObjectPtr automationObject = automation::AsObject(Variant(object));
    Client& c = clients_[client];
    // 0 means "not held", which works because next_ starts at 1. The counter is shared by all
    // clients: the first object handed out gets 1, the next new one 2, and handing out the first
    // again to the same client returns 1 with a count of 2.
    quint64 handle = c.byObject.value(automationObject.get(), 0);
    if (handle == 0) {
        // Checked before a number is used or an entry made, so a refused hand-out leaves the
        // client's references as they were.
        if (static_cast<qsizetype>(c.entries.size()) >= limitPerClient_) {
            throw automation::AutomationError(
                automation::E_OUTOFMEMORY,
                QStringLiteral("Zu viele Objektverweise: ein Client hält höchstens %1 zugleich; "
                               "nicht mehr gebrauchte Verweise zuerst freigeben")
                    .arg(QLocale(QLocale::German).toString(limitPerClient_)),
                QStringLiteral("SolidEdge.Host"));
        }
        handle = next_++;
        Entry& entry = c.entries[handle];
        entry.object = automationObject;
        entry.tag = classify_(automationObject);
        // The raw address is a sound key only while the entry's shared pointer keeps the object
        // alive; otherwise a later object could turn up at the same address and inherit the
        // handle.
        c.byObject.insert(automationObject.get(), handle);
        if (entry.tag != Tag::Object) {
            // One subscription per handle, not per hand-out, so an event reaches the client once
            // however high the count is. The lambda copies client and handle because it outlives
            // this call.
            entry.subscription = automation::Subscribe(
                automation::ToVariant(automationObject),
                [this, client, handle](const QString& eventName, std::vector<Variant>& args) {
                    sink_(client, handle, eventName, args);
                });
        }
    }
    Entry& entry = c.entries.at(handle);
    ++entry.count;
    return WireValue{static_cast<uchar>(entry.tag),
                     QDBusVariant(QVariant::fromValue<qulonglong>(handle))};
}

ObjectPtr HandleTable::Find(const QString& client, quint64 handle) const {
    const auto c = clients_.find(client);
    if (c == clients_.end()) {
        return nullptr;
    }
    const auto e = c->second.entries.find(handle);
    return e == c->second.entries.end() ? nullptr : e->second.object;
}

void HandleTable::Release(const QString& client, quint64 handle, quint32 count) {
    const auto c = clients_.find(client);
    if (c == clients_.end()) {
        return;
    }
    const auto e = c->second.entries.find(handle);
    if (e == c->second.entries.end()) {
        return;
    }
    // With a count of 3, giving back 2 leaves 1, while giving back 3 or 5 goes on to remove the
    // entry. Comparing first keeps the unsigned count from wrapping.
    if (e->second.count > count) {
        e->second.count -= count;
        return;
    }
    // Needs the object's address, so it has to come before the entry is moved from.
    c->second.byObject.remove(e->second.object.get());
    // Moved out first: ending the subscription or the object may call back.
    Entry gone = std::move(e->second);
    c->second.entries.erase(e);
}

void HandleTable::DropClient(const QString& client) {
    const auto c = clients_.find(client);
    if (c == clients_.end()) {
        return;
    }
    // The table leaves the map before its entries are destroyed at the end of the function, so
    // code that runs while subscriptions end no longer finds this client.
    Client gone = std::move(c->second);
    clients_.erase(c);
}

int HandleTable::Live() const {
    int live = 0;
    for (const auto& [name, client] : clients_) {
        live += static_cast<int>(client.entries.size());
    }
    return live;
}

int HandleTable::EventSources() const {
    int sources = 0;
    for (const auto& [name, client] : clients_) {
        for (const auto& [handle, entry] : client.entries) {
            sources += entry.tag == Tag::Object ? 0 : 1;
        }
    }
    return sources;
}

} // namespace cadhost
