// stelvarn-cad: the stand-in CAD application as a program of its own. It
// loads a session file (and further ones), registers on the session bus as
// the running "SolidEdge.Application" (name de.stelvarn.SolidEdge) and serves
// the tool's automation calls until it is closed or told to quit. With a
// window by default; --headless runs without one, driven by the options
// below and the bus controls of seservices/cadhost/HostControl.h.
//
// It answers only on the per-user session bus, and refuses to start when
// that bus is not reached through a local socket.
#include "app/ProgramVersion.h"
#include "app/ToolkitTexts.h"
#include "seservices/automation/BusProtocol.h"
#include "seservices/cadhost/AutomationService.h"
#include "seservices/cadhost/HostControl.h"
#include "seservices/cadhost/HostSession.h"
#include "seservices/cadhost/window/HostWindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

// Prints to stderr under the program's name and hands back exit status 1, so main can end a failed
// start with one return statement.
int failure(const QString& text) {
    std::fprintf(stderr, "stelvarn-cad: %s\n", qPrintable(text));
    return 1;
}

/// "PATH|MEMBER|HRESULT[|TIMES[|ON]]", HRESULT in hex.
void armFromOption(cadhost::HostSession& session, const QString& option) {
    // Empty fields are kept by the split, so a field's position decides its meaning:
    // "active|Name|80004005|-1" gives four parts, the last being the count.
    const QStringList parts = option.split(QLatin1Char('|'));
    bool ok = parts.size() >= 3 && parts.size() <= 5;
    // An HRESULT for a failure has its top bit set and does not fit a signed 32-bit number, so it
    // is read unsigned and then cast: 80004005 becomes -2147467259. The parse writes ok again,
    // which the next line and the check below rely on.
    const auto code = ok ? static_cast<int32_t>(parts[2].trimmed().toUInt(&ok, 16)) : 0;
    // A missing count means once. A count that is present but empty or not a number clears ok and
    // ends in the error below.
    const int times = ok && parts.size() > 3 ? parts[3].toInt(&ok) : 1;
    if (!ok) {
        throw AppError(-1,
                       QStringLiteral("--fault \"%1\": erwartet PFAD|MEMBER|HRESULT[|ANZAHL[|BEI]]")
                           .arg(option),
                       QStringLiteral("stelvarn-cad"));
    }
    // Without a fifth part an empty text goes to ArmFault as the kind of call, not "any".
    session.ArmFault(parts[0], parts[1], code, times, parts.size() > 4 ? parts[4] : QString());
}

/// "PATH|MEMBER|MILLISECONDS[|TIMES]".
void delayFromOption(cadhost::HostSession& session, const QString& option) {
    // Read like --fault, with one part less at the end and the wait as a decimal number:
    // "active|Name|500" delays one answer by 500 milliseconds.
    const QStringList parts = option.split(QLatin1Char('|'));
    bool ok = parts.size() >= 3 && parts.size() <= 4;
    const int milliseconds = ok ? parts[2].trimmed().toInt(&ok) : 0;
    const int times = ok && parts.size() > 3 ? parts[3].trimmed().toInt(&ok) : 1;
    if (!ok) {
        throw AppError(-1,
                       QStringLiteral("--delay \"%1\": erwartet PFAD|MEMBER|MILLISEKUNDEN[|ANZAHL]")
                           .arg(option),
                       QStringLiteral("stelvarn-cad"));
    }
    session.ArmDelay(parts[0], parts[1], milliseconds, times);
}

} // namespace

int main(int argc, char* argv[]) {
    // Headless runs need no display at all, nor do --help and --version.
    bool headless = false;
    // Both flags are read straight from argv because the kind of application object must be
    // settled before the parser can run on it.
    bool infoOnly = false;
    for (int i = 1; i < argc; ++i) {
        headless = headless || qstrcmp(argv[i], "--headless") == 0;
        infoOnly = infoOnly || qstrcmp(argv[i], "--help") == 0 || qstrcmp(argv[i], "-h") == 0 ||
                   qstrcmp(argv[i], "--help-all") == 0 || qstrcmp(argv[i], "--version") == 0 ||
                   qstrcmp(argv[i], "-v") == 0;
    }
    // QCoreApplication does not connect to a display, while the widgets of HostWindow need a
    // QApplication. Declared first, the object also outlives the session, the services and the
    // window created further down.
    std::unique_ptr<QCoreApplication> application =
        headless || infoOnly ? std::make_unique<QCoreApplication>(argc, argv)
                             : std::make_unique<QApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("stelvarn-cad"));
    QCoreApplication::setApplicationVersion(ProgramVersion::Number());
    // Dialog buttons and the option help in German, as the host's own texts.
    ToolkitTexts::InstallGerman();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Platzhalter der CAD-Anwendung auf dem Sitzungsbus (de.stelvarn.SolidEdge)."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("sitzung"),
                                 QStringLiteral("Sitzungsdatei(en); die erste wird geladen, "
                                                "weitere werden dazu geöffnet."));
    const QCommandLineOption headlessOption(QStringLiteral("headless"),
                                            QStringLiteral("Ohne Fenster laufen."));
    const QCommandLineOption saveTo(QStringLiteral("save-to"),
                                    QStringLiteral("Datei, in die \"Sichern\" ohne Namen und das "
                                                   "Beenden (nicht ein Abbruch) die Sitzung "
                                                   "schreiben."),
                                    QStringLiteral("datei"));
    const QCommandLineOption activate(QStringLiteral("activate"),
                                      QStringLiteral("Dieses Dokument nach dem Laden aktivieren."),
                                      QStringLiteral("dokument"));
    const QCommandLineOption select(QStringLiteral("select"),
                                    QStringLiteral("Diese Vorkommen der aktiven Baugruppe "
                                                   "auswählen (durch Kommas getrennt)."),
                                    QStringLiteral("vorkommen"));
    const QCommandLineOption fault(QStringLiteral("fault"),
                                   QStringLiteral("Fehler einstellen: PFAD|MEMBER|HRESULT"
                                                  "[|ANZAHL[|any,read,put]] (wiederholbar)."),
                                   QStringLiteral("fehler"));
    const QCommandLineOption delay(QStringLiteral("delay"),
                                   QStringLiteral("Antwort verzögern: PFAD|MEMBER|MILLISEKUNDEN"
                                                  "[|ANZAHL] (wiederholbar)."),
                                   QStringLiteral("verzögerung"));
    parser.addOptions({headlessOption, saveTo, activate, select, fault, delay});
    // Prints the help or the version and exits by itself, and also exits with a message on an
    // unknown option, so the code below sees only a real run.
    parser.process(*application);
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty()) {
        return failure(QStringLiteral("keine Sitzungsdatei angegeben"));
    }

    QString why;
    // Checked before sessionBus() is asked for, so main does not take up a connection to a bus
    // that is not local.
    if (!cadbus::SessionBusIsLocal(&why)) {
        return failure(why);
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return failure(QStringLiteral("kein Sitzungsbus: %1").arg(bus.lastError().message()));
    }

    // The service, the control and the window below work on this session by reference. It is
    // declared before them and therefore destroyed after them.
    cadhost::HostSession session;
    session.SetSaveFile(parser.value(saveTo));
    try {
        // Load replaces the running session and OpenFurther adds to it, so the first file has to
        // go through Load. Activation follows once all documents are there, and selection comes
        // after it because an empty assembly name means the active document.
        session.Load(files.front());
        for (qsizetype i = 1; i < files.size(); ++i) {
            session.OpenFurther(files[i]);
        }
        if (parser.isSet(activate)) {
            session.Activate(parser.value(activate));
        }
        // Empty parts are dropped, so "A,,B" selects A and B. Blanks are kept: "A, B" asks for an
        // occurrence named " B".
        if (parser.isSet(select)) {
            session.Select(QString(),
                           parser.value(select).split(QLatin1Char(','), Qt::SkipEmptyParts));
        }
        // values() returns every use of a repeated option, where value() would give only the last
        // one. Faults and delays come after --activate, so a path such as "active" refers to the
        // document chosen there.
        for (const QString& f : parser.values(fault)) {
            armFromOption(session, f);
        }
        for (const QString& d : parser.values(delay)) {
            delayFromOption(session, d);
        }
    } catch (const AppError& e) {
        return failure(e.Description());
    }

    cadhost::AutomationService service(bus);
    cadhost::HostControl control(session, service);
    // The control is registered only if the service was, so why holds the reason of the step that
    // failed.
    if (!service.Register(&why) || !control.Register(bus, &why)) {
        return failure(QStringLiteral("Objekte nicht angemeldet: %1").arg(why));
    }
    // The name last, so a client that sees it finds the objects there.
    const auto reply = bus.interface()->registerService(
        QString::fromLatin1(cadbus::ServiceName), QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::DontAllowReplacement);
    // With DontQueueService a name that is already taken comes back at once as a different result
    // instead of leaving this process waiting for it.
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        return failure(QStringLiteral("der Name %1 ist auf dem Sitzungsbus schon vergeben "
                                      "(läuft eine andere CAD-Anwendung?)")
                           .arg(QString::fromLatin1(cadbus::ServiceName)));
    }

    // Declared outside the branch so that the window lives through exec(). It is destroyed before
    // the session and the application, both of which it needs.
    std::unique_ptr<cadhost::HostWindow> window;
    if (!headless) {
        window = std::make_unique<cadhost::HostWindow>(session, service, parser.value(saveTo));
        window->show();
    }
    // A host whose bus has gone can serve nobody any more: it ends (as a
    // normal end, so the session is still saved).
    QTimer busCheck;
    // quit() makes exec() return 0, so control reaches the saving step below just as when the
    // window is closed. The connection is captured by reference, which holds because main's locals
    // outlive the event loop.
    QObject::connect(&busCheck, &QTimer::timeout, application.get(), [&bus] {
        if (!bus.isConnected()) {
            std::fprintf(stderr, "stelvarn-cad: der Sitzungsbus ist weg; Ende\n");
            QCoreApplication::quit();
        }
    });
    busCheck.start(1000);
    std::printf("stelvarn-cad: bereit als %s (%s)\n", cadbus::ServiceName,
                qPrintable(bus.baseService()));
    // Output to a pipe is buffered in blocks, so without the flush a process waiting for the ready
    // line might not see it while the host runs.
    std::fflush(stdout);
    const int status = application->exec();
    // Uses the file from the command line, whatever name was chosen in the window meanwhile. A
    // failed save turns the exit status into 1.
    if (parser.isSet(saveTo)) {
        try {
            session.Save(parser.value(saveTo));
        } catch (const AppError& e) {
            return failure(e.Description());
        }
    }
    return status;
}
