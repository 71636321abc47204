// Makes the running-instance lookup of the automation layer find the CAD host
// program on the session bus: GetActiveObject("SolidEdge.Application") and
// CreateObject("SolidEdge.FileProperties") then reach the host through one
// shared BusConnection, opened at the first attach and opened afresh when the
// host it reached has gone. The program installs it at start; unit tests use
// the in-process stand-in instead.
#pragma once

#include "seservices/automation/BusConnection.h"

namespace cadbus::BusLookup {

/// Registers the lookup and the creatable class; calls wait at most
/// `timeoutMs`. A failed attach is also written to the error output, so a
/// refused or silent peer is reported even where the caller only sees false.
void Install(int timeoutMs = DefaultTimeoutMs);
/// Bounds the waits of attach and first identification together while it
/// lives (CallBudget); a spent budget is shown in the message box of a
/// refused host, once, and the start goes on as with no CAD application.
class StartupBounds {
public:
    explicit StartupBounds(int budgetMs = StartupBudgetMs);
    ~StartupBounds();
    StartupBounds(const StartupBounds&) = delete;
    StartupBounds& operator=(const StartupBounds&) = delete;

private:
    CallBudget budget_;
};

/// Revokes both registrations; the connection ends with its last proxy.
void Remove();
/// The connection in use, or null.
std::shared_ptr<BusConnection> Current();

} // namespace cadbus::BusLookup
