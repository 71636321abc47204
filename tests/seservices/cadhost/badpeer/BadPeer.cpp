// stelvarn-badpeer: a program that takes the CAD host's bus name without being
// the CAD host, for the tests of the tool's attach. Modes:
//   version  answers InterfaceVersion with 2 and every other call with an error
//   fremd    answers every call with UnknownInterface (another program entirely)
//   stumm    never answers (its thread sleeps)
//   haengt   answers InterfaceVersion with 1 and never answers anything else
//   kaputt   answers InterfaceVersion with 1 and GetActiveObject with an object
//            whose payload is a text instead of a handle
//   langsam  answers InterfaceVersion with 1 at once and every other call
//            in form but only after 150 ms, well under the tests' call
//            timeout: an object for GetActiveObject, Empty for an Invoke
//            without arguments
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
        } else if (mode_ == QLatin1String("kaputt") || mode_ == QLatin1String("langsam")) {
            answerInForm(message, connection, version);
        } else {
            connection.send(message.createErrorReply(
                QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
                QStringLiteral("Diese Schnittstelle gibt es hier nicht")));
        }
        return true;
    }

private:
    void answerInForm(const QDBusMessage& message, const QDBusConnection& connection,
                      bool version) const {
        if (version) {
            connection.send(message.createReply(QVariant::fromValue(1u)));
            return;
        }
        if (message.isReplyRequired() == false) {
            return; // a release of a handle
        }
        const bool slow = mode_ == QLatin1String("langsam");
        if (slow) {
            QThread::msleep(150);
        }
        const QVariantList ok = {0, QString(), QString()};
        if (message.member() == QLatin1String("GetActiveObject")) {
            const QVariant handle =
                slow ? QVariant::fromValue<qulonglong>(1) : QVariant(QStringLiteral("kein Objekt"));
            const cadbus::WireValue object{static_cast<uchar>(cadbus::Tag::Object),
                                           QDBusVariant(handle)};
            connection.send(message.createReply(ok + QVariantList{QVariant::fromValue(object)}));
            return;
        }
        if (message.member() == QLatin1String("Invoke")) {
            const cadbus::WireValue empty{static_cast<uchar>(cadbus::Tag::Empty),
                                          QDBusVariant(QString())};
            connection.send(
                message.createReply(ok + QVariantList{QVariant::fromValue(empty),
                                                      QVariant::fromValue(cadbus::WireList{})}));
            return;
        }
        connection.send(message.createErrorReply(
            QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), message.member()));
    }

    QString mode_;
};

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    cadbus::RegisterTypes();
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
