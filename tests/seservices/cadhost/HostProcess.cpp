// The host and bad-peer processes of the bus tests.
#include "HostProcess.h"

#include "seservices/automation/BusProtocol.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QThread>

#include <atomic>
#include <csignal>
#include <mutex>
#include <stdexcept>

namespace cadhosttest {

namespace {

// Runs a program as a child process of the test and talks to it over the session bus. A start
// counts as done when the bus name has an owner and the process still runs; from then on blocking
// calls reach the controls, and signals stop, continue or kill the process. Delayed calls run on
// threads of their own and leave their failures in a buffer shared under a mutex, until Output
// appends them to the program's text.
bool nameOwned() {
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    ask << QString::fromLatin1(cadbus::ServiceName);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(ask, QDBus::Block, 1000);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().front().toBool();
}

} // namespace

bool SessionBusAvailable(QString* why) {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        *why = QStringLiteral("kein Sitzungsbus (die Tests laufen unter dbus-run-session)");
        return false;
    }
    if (!QDBusConnection::sessionBus().isConnected()) {
        *why = QStringLiteral("Sitzungsbus nicht erreichbar");
        return false;
    }
    return true;
}

// The condition is asked once more after the loop, so one that comes true in the last round before
// the deadline still counts. With a timeout of 0 no event is handled and the condition alone
// decides.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents returns at once when nothing is pending; the short sleep keeps the loop
        // from taking a whole core.
        QThread::msleep(2);
    }
    return done();
}

HostProcess::~HostProcess() {
    // The threads write to laterFailures_, and destroying a std::thread that is still joinable
    // ends the test program, so they are joined first.
    WaitForLaterControls();
    if (process_.state() != QProcess::NotRunning) {
        Resume();
        Kill();
    }
}

bool HostProcess::start(const QString& program, const QStringList& arguments) {
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(program, arguments);
    if (!process_.waitForStarted(5000)) {
        return false;
    }
    // A process that ends early stops the wait at once instead of using up the 5 seconds; the
    // check of its state afterwards turns that case into false.
    return WaitUntil([this] { return nameOwned() || process_.state() == QProcess::NotRunning; },
                     5000) &&
           process_.state() == QProcess::Running;
}

bool HostProcess::StartHost(const QByteArray& session, const QStringList& arguments) {
    QFile file(SessionFile());
    if (!file.open(QIODevice::WriteOnly) || file.write(session) != session.size()) {
        return false;
    }
    file.close();
    return start(QStringLiteral(STELVARN_CAD_PROGRAM), QStringList{QStringLiteral("--headless")} +
                                                           arguments + QStringList{SessionFile()});
}

bool HostProcess::StartBadPeer(const QString& mode) {
    return start(QStringLiteral(STELVARN_BADPEER_PROGRAM), {mode});
}

QVariantList HostProcess::Control(const QString& method, const QVariantList& args) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        QString::fromLatin1(cadbus::ServiceName), QString::fromLatin1(cadbus::HostPath),
        QString::fromLatin1(cadbus::HostInterface), method);
    message.setArguments(args);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(message, QDBus::Block, 3000);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        throw std::runtime_error(
            (method + QStringLiteral(": ") + reply.errorMessage()).toStdString());
    }
    return reply.arguments();
}

namespace {

std::mutex laterMutex;

} // namespace

// The arguments are captured by value because the caller may have returned long before the delay
// is over. The object itself is captured by pointer and must outlive the thread.
void HostProcess::ControlLater(int delayMs, const QString& method, const QVariantList& args) {
    static std::atomic<int> connections{0};
    // Each call needs a name of its own: connectToBus with a name in use gives back the existing
    // connection, which the first thread to finish would then disconnect for the others.
    const QString name = QStringLiteral("steuerung%1").arg(++connections);
    later_.emplace_back([this, delayMs, method, args, name] {
        QThread::msleep(static_cast<unsigned long>(delayMs));
        QString failure;
        {
            // The inner block lets go of this handle before disconnectFromBus, since a connection
            // closes only once its last copy is gone.
            QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
            QDBusMessage message = QDBusMessage::createMethodCall(
                QString::fromLatin1(cadbus::ServiceName), QString::fromLatin1(cadbus::HostPath),
                QString::fromLatin1(cadbus::HostInterface), method);
            message.setArguments(args);
            const QDBusMessage reply = bus.call(message, QDBus::Block, 3000);
            if (reply.type() != QDBusMessage::ReplyMessage) {
                failure = method + QStringLiteral(": ") + reply.errorMessage();
            }
        }
        QDBusConnection::disconnectFromBus(name);
        if (!failure.isEmpty()) {
            const std::lock_guard<std::mutex> lock(laterMutex);
            laterFailures_ += "Steuerung: " + failure.toUtf8() + '\n';
        }
    });
}

void HostProcess::WaitForLaterControls() {
    for (std::thread& thread : later_) {
        thread.join();
    }
    // A thread can be joined only once; with the list emptied, a second call such as the
    // destructor's does nothing.
    later_.clear();
}

QJsonObject HostProcess::SessionJson() {
    return QJsonDocument::fromJson(
               Control(QStringLiteral("SessionJson")).value(0).toString().toUtf8())
        .object();
}

int HostProcess::LiveReferences() {
    return static_cast<int>(Control(QStringLiteral("LiveReferences")).value(0).toUInt());
}

void HostProcess::Kill() {
    process_.kill();
    process_.waitForFinished(5000);
}

void HostProcess::Pause() {
    ::kill(static_cast<pid_t>(process_.processId()), SIGSTOP);
}

void HostProcess::Resume() {
    ::kill(static_cast<pid_t>(process_.processId()), SIGCONT);
}

void HostProcess::Quit() {
    if (process_.state() == QProcess::NotRunning) {
        return;
    }
    try {
        // The process may be gone before its answer arrives, so a failed call is ignored; whether
        // it ends within 3 seconds decides.
        Control(QStringLiteral("Quit"));
    } catch (const std::exception&) {
    }
    if (!process_.waitForFinished(3000)) {
        Kill();
    }
}

QString HostProcess::Output() {
    // What the process has written so far, also when no event was handled
    // since: a line written before an answer is here once the answer is.
    while (process_.state() == QProcess::Running && process_.waitForReadyRead(0)) {
    }
    // readAll empties the process's buffer, so the text is collected in output_ and a later call
    // still returns it from the start.
    output_ += process_.readAll();
    {
        const std::lock_guard<std::mutex> lock(laterMutex);
        output_ += laterFailures_;
        laterFailures_.clear();
    }
    return QString::fromUtf8(output_);
}

} // namespace cadhosttest
