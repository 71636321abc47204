// The bus lookup: one connection shared by every attach while its host runs.
#include "seservices/automation/BusLookup.h"

#include "app/Seams.h"
#include "app/SharedState.h"
#include "seservices/automation/BusProtocol.h"
#include "seservices/automation/DispIds.h"

#include <cstdio>

namespace cadbus::BusLookup {

namespace {

int timeout = DefaultTimeoutMs;
std::weak_ptr<BusConnection> current;

std::shared_ptr<BusConnection> connection() {
    if (auto open = current.lock(); open && open->Usable()) {
        return open;
    }
    try {
        auto fresh = BusConnection::Open(timeout);
        current = fresh;
        return fresh;
    } catch (const automation::AutomationError& e) {
        std::fprintf(stderr, "Stelvarn: %s\n", qPrintable(e.Description()));
        if (e.Code() == RPC_E_VERSION_MISMATCH || e.Code() == RPC_E_TIMEOUT) {
            // To the user this looks as if no CAD application ran, so the
            // program on its name that was refused, or that does not answer,
            // is named in a message of its own.
            Seams::ShowMessageBox(QStringLiteral("Die CAD-Anwendung auf dem Sitzungsbus kann "
                                                 "nicht verwendet werden.\n%1")
                                      .arg(e.Description()),
                                  MsgIcon::Exclamation, AppTitle);
        }
        throw;
    }
}

} // namespace

void Install(int timeoutMs) {
    timeout = timeoutMs;
    const QString application = QString::fromLatin1(seid::Application::ProgId);
    const QString fileProperties = QString::fromLatin1(seid::FileProperties::ProgId);
    automation::RunningObjects::RegisterLookup(
        application, [application] { return connection()->GetActiveObject(application); });
    automation::RunningObjects::RegisterClass(
        fileProperties, [fileProperties] { return connection()->CreateObject(fileProperties); });
}

void Remove() {
    automation::RunningObjects::RevokeLookup(QString::fromLatin1(seid::Application::ProgId));
    automation::RunningObjects::RevokeClass(QString::fromLatin1(seid::FileProperties::ProgId));
    current.reset();
    BusConnection::ReleaseHeld();
}

std::shared_ptr<BusConnection> Current() {
    return current.lock();
}

} // namespace cadbus::BusLookup
