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
/// Revokes both registrations; the connection ends with its last proxy.
void Remove();
/// The connection in use, or null.
std::shared_ptr<BusConnection> Current();

} // namespace cadbus::BusLookup
