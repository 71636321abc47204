// The host's bus controls: each runs one session operation and turns its
// failure into a bus error.
#include "seservices/cadhost/HostControl.h"

#include "app/Errors.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QTimer>

namespace cadhost {

// Both references are kept, not owned, so the session and the service must outlive this object.
HostControl::HostControl(HostSession& session, AutomationService& service, QObject* parent)
    : QObject(parent), session_(session), service_(service) {}

bool HostControl::Register(QDBusConnection& bus, QString* error) {
    if (!bus.registerObject(QString::fromLatin1(cadbus::HostPath), this,
                            QDBusConnection::ExportScriptableSlots)) {
        if (error) {
            *error = bus.lastError().message();
        }
        return false;
    }
    return true;
}

// Keeps an AppError from travelling into Qt's call dispatch, which is not built for exceptions.
// Only the description reaches the caller; number and source are dropped. sendErrorReply answers
// the bus call being served, so this works only inside a slot called over the bus.
template <class Work> void HostControl::run(Work work) {
    try {
        work();
    } catch (const AppError& e) {
        sendErrorReply(QStringLiteral("de.stelvarn.SolidEdge.Error.Failed"), e.Description());
    }
}

void HostControl::Activate(const QString& document) {
    run([&] { session_.Activate(document); });
}

void HostControl::Select(const QString& assembly, const QStringList& occurrences) {
    run([&] { session_.Select(assembly, occurrences); });
}

void HostControl::LeaveEnvironment() {
    run([&] { session_.LeaveEnvironment(); });
}

void HostControl::Open(const QString& path) {
    run([&] { session_.OpenFurther(path); });
}

void HostControl::ArmFault(const QString& path, const QString& member, int code, int times,
                           const QString& on) {
    run([&] { session_.ArmFault(path, member, code, times, on); });
}

void HostControl::ArmDelay(const QString& path, const QString& member, int milliseconds,
                           int times) {
    run([&] { session_.ArmDelay(path, member, milliseconds, times); });
}

void HostControl::Save(const QString& path) {
    run([&] { session_.Save(path); });
}

QString HostControl::SessionJson() {
    QString text;
    // If the session cannot be written as JSON, run has already sent the error reply and `text`
    // stays empty; QtDBus then sends no second answer for the returned value.
    run([&] { text = QString::fromUtf8(QJsonDocument(standin::Session::ToJson()).toJson()); });
    return text;
}

uint HostControl::LiveReferences() {
    // Both counts are worked out by walking the handle table at the time of the call and raise no
    // AppError, so they do without run.
    return static_cast<uint>(service_.LiveReferences());
}

uint HostControl::EventSources() {
    return static_cast<uint>(service_.EventSources());
}

void HostControl::Quit() {
    // After the answer has gone out.
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::quit(); });
}

} // namespace cadhost
