// The host's controls on the session bus (interface de.stelvarn.SolidEdge.Host
// at /de/stelvarn/SolidEdge/Host), for tests and scripts that play the user of
// the CAD application without its window: select, activate, leave the
// environment, open a further session file, arm a fault or a delay, save,
// report the live references, shut down. Failures answer with the bus error
// de.stelvarn.SolidEdge.Error.Failed and a German text.
#pragma once

#include "seservices/cadhost/AutomationService.h"
#include "seservices/cadhost/HostSession.h"

#include <QDBusContext>
#include <QObject>
#include <QStringList>

namespace cadhost {

class HostControl : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "de.stelvarn.SolidEdge.Host")
public:
    HostControl(HostSession& session, AutomationService& service, QObject* parent = nullptr);

    /// Registers the object on the bus; false with `error` when its path is taken.
    bool Register(QDBusConnection& bus, QString* error);

public Q_SLOTS:
    Q_SCRIPTABLE void Activate(const QString& document);
    Q_SCRIPTABLE void Select(const QString& assembly, const QStringList& occurrences);
    Q_SCRIPTABLE void LeaveEnvironment();
    Q_SCRIPTABLE void Open(const QString& path);
    Q_SCRIPTABLE void ArmFault(const QString& path, const QString& member, int code, int times,
                               const QString& on);
    Q_SCRIPTABLE void ArmDelay(const QString& path, const QString& member, int milliseconds,
                               int times);
    Q_SCRIPTABLE void Save(const QString& path);
    Q_SCRIPTABLE QString SessionJson();
    Q_SCRIPTABLE uint LiveReferences();
    Q_SCRIPTABLE uint EventSources();
    Q_SCRIPTABLE void Quit();

private:
    template <class Work> void run(Work work);

    HostSession& session_;
    AutomationService& service_;
};

} // namespace cadhost
