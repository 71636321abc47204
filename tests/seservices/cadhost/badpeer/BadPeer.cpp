// stelvarn-badpeer: a program that takes the CAD host's bus name without being
// the CAD host, for the tests of the tool's attach. Modes:
//   version  answers InterfaceVersion with 2 and every other call with an error
//   fremd    answers every call with UnknownInterface (another program entirely)
//   stumm    never answers (its thread sleeps)
//   haengt   answers InterfaceVersion with 1 and never answers anything else
// Every call it receives is written to its output as "Aufruf: MEMBER", so a
// test can tell that nothing beyond the version check was called.
#include "seservices/automation/BusProtocol.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QThread>

#include <cstdio>

namespace {

class Peer : public QDBusVirtualObject {
public:
    explicit Peer(QString mode) : mode_(std::move(mode)) {}
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        std::printf("Aufruf: %s\n", qPrintable(message.member()));
        std::fflush(stdout);
        const bool version = message.member() == QLatin1String("InterfaceVersion");
        if (mode_ == QLatin1String("version") && version) {
            connection.send(message.createReply(QVariant::fromValue(2u)));
        } else if (mode_ == QLatin1String("haengt")) {
            if (version) {
                connection.send(message.createReply(QVariant::fromValue(1u)));
            }
        } else {
            connection.send(message.createErrorReply(
                QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
                QStringLiteral("Diese Schnittstelle gibt es hier nicht")));
        }
        return true;
    }

private:
    QString mode_;
};

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("version");
    QDBusConnection bus = QDBusConnection::sessionBus();
    Peer peer(mode);
    bus.registerVirtualObject(QString::fromLatin1(cadbus::AutomationPath), &peer,
                              QDBusConnection::SubPath);
    if (!bus.registerService(QString::fromLatin1(cadbus::ServiceName))) {
        std::fprintf(stderr, "stelvarn-badpeer: Name vergeben\n");
        return 1;
    }
    std::printf("bereit\n");
    std::fflush(stdout);
    if (mode == QLatin1String("stumm")) {
        for (;;) {
            QThread::sleep(1);
        }
    }
    return application.exec();
}
