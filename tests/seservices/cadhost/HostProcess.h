// Test helpers for the CAD host on a private session bus: start a program
// that owns the host's bus name (the host itself on a session written to a
// temporary file, or the bad peer), wait until it has the name, drive the
// host's bus controls, and end it. The tests run under dbus-run-session (see
// tests/CMakeLists.txt); without a session bus they skip.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>

#include <functional>
#include <thread>
#include <vector>

namespace cadhosttest {

/// True when a session bus is there; `why` names what is missing.
bool SessionBusAvailable(QString* why);

/// Runs the event loop until `done` is true or `timeoutMs` passed; the result
/// of `done` at the end.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 3000);

class HostProcess {
public:
    HostProcess() = default;
    ~HostProcess();
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    /// Starts stelvarn-cad --headless on `session` (JSON text) with the
    /// further `arguments`; true once it owns the bus name.
    bool StartHost(const QByteArray& session, const QStringList& arguments = {});
    /// Starts stelvarn-badpeer in `mode`; true once it owns the bus name.
    bool StartBadPeer(const QString& mode);

    /// Calls a method of the host's controls; throws std::runtime_error with
    /// the bus error's text when it fails.
    QVariantList Control(const QString& method, const QVariantList& args = {});
    /// Calls a method of the host's controls `delayMs` from now, from a
    /// thread and a bus connection of its own, as the user of the CAD
    /// application acts while the test's thread waits inside a call of the
    /// tool. WaitForLaterControls waits for it; a failed call is in the
    /// program's output under "Steuerung: ".
    void ControlLater(int delayMs, const QString& method, const QVariantList& args = {});
    void WaitForLaterControls();
    QJsonObject SessionJson();
    int LiveReferences();

    /// Ends the program at once (SIGKILL) and waits for it.
    void Kill();
    /// Stops and resumes the program (a hanging host).
    void Pause();
    void Resume();
    /// Asks the host to quit and waits; kills it when it does not.
    void Quit();
    /// Everything the program wrote to its output so far.
    QString Output();
    QString SessionFile() const { return dir_.filePath(QStringLiteral("sitzung.json")); }
    QString File(const QString& name) const { return dir_.filePath(name); }

private:
    bool start(const QString& program, const QStringList& arguments);

    QTemporaryDir dir_;
    QProcess process_;
    QByteArray output_;
    std::vector<std::thread> later_;
    QByteArray laterFailures_;
};

} // namespace cadhosttest
