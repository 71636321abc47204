/*
 * Gives a bus benchmark its two independent preconditions: a child process that owns a name on the
 * session bus, and catalogue state in the shared modApp and modMain variables. Start polls the bus
 * until the name appears and only then installs the lookup, and Stop takes both away again.
 * OpenDemoCatalogue needs no host and writes only process-wide state, so its effect outlasts the
 * call.
 */
#include "tests/benchmarks/support/BusBenchSetup.h"

#include "app/Seams.h"
#include "app/SharedState.h"
#include "app/UserLocale.h"
#include "catalogue/ADOConncls.h"
#include "catalogue/engine/Recordset.h"
#include "seservices/automation/BusLookup.h"
#include "seservices/automation/BusProtocol.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QThread>

#include <cstdio>
#include <memory>

namespace benchsupport {

CadHost::~CadHost() {
    Stop();
}

bool CadHost::Start(const QString& sessionFile, QString* why) {
    if (!QDBusConnection::sessionBus().isConnected()) {
        *why = QStringLiteral("kein Sitzungsbus");
        return false;
    }
    process_.start(QStringLiteral(STELVARN_CAD_PROGRAM),
                   {QStringLiteral("--headless"), sessionFile});
    // On a timeout the process is left as it is; Stop, at the latest from the destructor, ends it.
    const QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        if (QDBusConnection::sessionBus().interface()->isServiceRegistered(
                QString::fromLatin1(cadbus::ServiceName))) {
            cadbus::BusLookup::Install();
            return true;
        }
        QThread::msleep(20);
    }
    *why = QStringLiteral("stelvarn-cad startet nicht");
    return false;
}

void CadHost::Stop() {
    // May run twice, by an explicit call and again from the destructor: the second run finds no
    // running process and skips the kill.
    cadbus::BusLookup::Remove();
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}

bool OpenDemoCatalogue(const QString& folder) {
    Seams::SetProgramFolder(folder);
    Seams::SetMessageBoxHandler([](const QString&, MsgIcon, const QString&) {});
    UserLocale::Set(QLocale(QStringLiteral("de_DE")));
    modMain::AppPath = folder + QStringLiteral("/");
    modApp::DbPath = QStringLiteral("demo/katalog.mdb");
    modApp::SettingsTable = QStringLiteral("EINSTELLUNGEN");
    modApp::DbConnection = std::make_shared<ADOConncls>();
    if (!modApp::DbConnection->Connect(modApp::DbPath)) {
        std::fprintf(stderr, "Katalog %s: %s\n", qPrintable(modApp::DbPath),
                     qPrintable(modApp::LastMessage));
        // The connection object stays in modApp here, while the recordset and the two values below
        // keep what they held before.
        return false;
    }
    modApp::DbRecordset = std::make_shared<engine::Recordset>();
    modApp::LengthVariableName = QStringLiteral("Länge");
    modApp::ThicknessLevel = 2;
    return true;
}

} // namespace benchsupport
