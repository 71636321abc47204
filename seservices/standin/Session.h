// The running session of the stand-in CAD application: one application with
// its documents, registered as the running instance "SolidEdge.Application",
// together with the file-properties component "SolidEdge.FileProperties".
// A session starts empty, from JSON text or from a session file, and can be
// saved back; the file format is described in README.md beside this file.
//
// Tests start a session with a SessionScope, which stops it (revoking both
// registrations and clearing armed faults) when it ends.
#pragma once

#include "seservices/standin/Application.h"

#include <QJsonObject>
#include <QString>

namespace standin {

namespace Session {

/// Starts an empty session (no documents), replacing any running one.
ApplicationPtr Start();
/// Starts a session from a session object; fails with SessionError.
ApplicationPtr Start(const QJsonObject& session);
/// Starts a session from JSON text; fails with SessionError.
ApplicationPtr StartFromText(const QByteArray& json);
/// Starts a session from a session file; fails with SessionError.
ApplicationPtr Load(const QString& path);

/// The running session's application, or null.
ApplicationPtr Current();
/// The running session as a session object; fails with SessionError when none runs.
QJsonObject ToJson();
/// Saves the running session to a file; fails with SessionError.
void Save(const QString& path);
/// Ends the session: nothing is registered any more and no fault is armed.
/// References callers still hold stay usable but belong to no session; the
/// documents themselves go with the application, so an occurrence still held
/// then fails to give its document (E_FAIL).
void Stop();

/// The object at `path` in the running session, reached without faults:
/// "app", "active" (the active document) or "doc:NAME", followed by
/// "/Member" or "/Member(argument, ...)" steps, where a member is a name or
/// "#id" and an argument a number or a text (quoted when it holds ",", ")" or
/// "/"). Example: "doc:Rohr.par/Models(1)/Features(1)/#65529/Item(Stelvarn)".
/// Fails with AppError naming the step that leads nowhere.
StandinPtr Resolve(const QString& path);

} // namespace Session

/// Runs a session for the lifetime of the object.
class SessionScope {
public:
    SessionScope() : app_(Session::Start()) {}
    explicit SessionScope(const QByteArray& json) : app_(Session::StartFromText(json)) {}
    ~SessionScope() { Session::Stop(); }
    SessionScope(const SessionScope&) = delete;
    SessionScope& operator=(const SessionScope&) = delete;

    const ApplicationPtr& app() const { return app_; }
    DocumentPtr document(const QString& name) const { return app_->FindDocument(name); }

private:
    ApplicationPtr app_;
};

} // namespace standin
