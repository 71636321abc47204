// What the benchmarks of the CAD automation set up alike: the CAD host
// (stelvarn-cad, headless) on a session file, served on the session bus the
// benchmark runs on, and the demo catalogue opened as the program's start-up
// leaves it. The benchmarks run from the project root (the demo files are
// found relative to it) on a private session bus (scripts/bench-*).
#pragma once

#include <QProcess>
#include <QString>

namespace benchsupport {

/// The CAD host process for one benchmark run.
class CadHost {
public:
    CadHost() = default;
    ~CadHost();
    CadHost(const CadHost&) = delete;
    CadHost& operator=(const CadHost&) = delete;

    /// Starts the host on `sessionFile`, waits until it owns its bus name and
    /// installs the tool's lookup of it (cadbus::BusLookup). False with `why`
    /// when there is no session bus or the host has no name within 5 s.
    bool Start(const QString& sessionFile, QString* why);

    /// Removes the lookup with the connection it holds and ends the host.
    void Stop();

private:
    QProcess process_;
};

/// Makes `folder` the program folder, answers every message box silently,
/// sets the German locale and opens the demo catalogue (demo/katalog.mdb,
/// its settings table "EINSTELLUNGEN") with a recordset, the length variable
/// "Länge" and the thickness level 2, as the controller finds them after the
/// window's start-up. False, with the failure on standard error, when the
/// catalogue does not open.
bool OpenDemoCatalogue(const QString& folder);

} // namespace benchsupport
