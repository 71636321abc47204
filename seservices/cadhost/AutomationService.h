// The host's automation object on the session bus (interface
// de.stelvarn.SolidEdge.Automation at /de/stelvarn/SolidEdge): it serves the
// running stand-in session to the tool, that is property get and put and
// method calls by member name or dispatch id with by-reference arguments
// written back, automation errors as (HRESULT, description, source), object
// references as per-client handles, and the events of every event source a
// client holds as signals sent to that client alone, in the order raised.
// The interface is written down in README.md beside this file.
//
// Host thread only; the stand-in session (standin::Session) must be running.
#pragma once

#include "seservices/automation/BusProtocol.h"
#include "seservices/cadhost/HandleTable.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>

class QDBusServiceWatcher;

namespace cadhost {

class AutomationService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "de.stelvarn.SolidEdge.Automation")
public:
    explicit AutomationService(QDBusConnection bus, QObject* parent = nullptr);

    /// Registers the object on the bus; false with `error` when its path is taken.
    bool Register(QString* error);

    /// References held by all clients together.
    int LiveReferences() const { return handles_.Live(); }
    /// Event sources held by all clients together.
    int EventSources() const { return handles_.EventSources(); }

Q_SIGNALS:
    /// A client's call has run (`changes`: a put or a method call, which may
    /// have changed the session), or references were let go (no changes).
    void Called(bool changes);
    /// For the introspection data only: events are sent to their client
    /// alone, never broadcast through this signal.
    Q_SCRIPTABLE void Event(qulonglong source, const QString& eventName,
                            const cadbus::WireList& args);

public Q_SLOTS:
    Q_SCRIPTABLE uint InterfaceVersion();
    Q_SCRIPTABLE int GetActiveObject(const QString& progId, QString& description, QString& source,
                                     cadbus::WireValue& object);
    Q_SCRIPTABLE int CreateObject(const QString& progId, QString& description, QString& source,
                                  cadbus::WireValue& object);
    Q_SCRIPTABLE int Invoke(qulonglong handle, const QString& memberName, int dispId, int kind,
                            const cadbus::WireList& args, QString& description, QString& source,
                            cadbus::WireValue& result, cadbus::WireList& written);
    Q_SCRIPTABLE Q_NOREPLY void Release(qulonglong handle, uint count);

private:
    QString client();
    void sendEvent(const QString& client, quint64 source, const QString& eventName,
                   std::vector<Variant>& args);

    QDBusConnection bus_;
    HandleTable handles_;
    QDBusServiceWatcher* clients_;
};

} // namespace cadhost
