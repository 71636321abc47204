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

// The registrations of Install go with the registry's own reset.
[[maybe_unused]] const bool kStateReset = RegisterStateReset([] {
    timeout = DefaultTimeoutMs;
    current.reset();
});

/// Tells the user why the program on the host's name is not used.
void showRefused(const automation::AutomationError& e) {
    Seams::ShowMessageBox(
        QStringLiteral("Die CAD-Anwendung auf dem Sitzungsbus kann nicht verwendet werden.\n%1")
            .arg(e.Description()),
        MsgIcon::Exclamation, AppTitle);
}

/// Runs one step of the attach. A failure is written to standard error; to
/// the user it looks as if no CAD application ran, so a program on the name
/// that was refused, does not answer or answers out of form is named in a
/// message of its own (a spent start-up budget has shown its own already).
template <typename Step> auto attachStep(Step&& step) {
    try {
        return step();
    } catch (const automation::AutomationError& e) {
        std::fprintf(stderr, "Stelvarn: %s\n", qPrintable(e.Description()));
        const bool budgetSpent = CallBudget::Current() && CallBudget::Current()->Spent();
        if (e.Code() == RPC_E_VERSION_MISMATCH || e.Code() == RPC_E_SERVERFAULT ||
            (e.Code() == RPC_E_TIMEOUT && !budgetSpent)) {
            showRefused(e);
        }
        throw;
    }
}

std::shared_ptr<BusConnection> connection() {
    if (auto open = current.lock(); open && open->Usable()) {
        return open;
    }
    return attachStep([] {
        auto fresh = BusConnection::Open(timeout);
        current = fresh;
        return fresh;
    });
}

} // namespace

void Install(int timeoutMs) {
    timeout = timeoutMs;
    const QString application = QString::fromLatin1(seid::Application::ProgId);
    const QString fileProperties = QString::fromLatin1(seid::FileProperties::ProgId);
    automation::RunningObjects::RegisterLookup(application, [application] {
        auto open = connection();
        // A peer that passed the version check and then stops answering
        // is named to the user as well.
        return attachStep([&] { return open->GetActiveObject(application); });
    });
    automation::RunningObjects::RegisterClass(
        fileProperties, [fileProperties] { return connection()->CreateObject(fileProperties); });
}

StartupBounds::StartupBounds(int budgetMs)
    : budget_(budgetMs, [](const automation::AutomationError& e) {
          std::fprintf(stderr, "Stelvarn: %s\n", qPrintable(e.Description()));
          showRefused(e);
      }) {}

StartupBounds::~StartupBounds() = default;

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
