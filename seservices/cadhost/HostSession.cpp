// The host's session operations on the stand-in CAD application.
#include "seservices/cadhost/HostSession.h"

#include "seservices/standin/Delays.h"
#include "seservices/standin/SessionJson.h"

namespace cadhost {

namespace {

const QString kSource = QStringLiteral("stelvarn-cad");

// Raises the AppError that HostControl::run turns into a bus error. Callers depend on it not
// returning: after a failed null check they go straight on to use the pointer.
[[noreturn]] void fail(const QString& text) {
    throw AppError(-1, text, kSource);
}

} // namespace

HostSession::HostSession(QObject* parent) : QObject(parent) {}

HostSession::~HostSession() = default;

void HostSession::Load(const QString& path) {
    standin::Session::Load(path);
    // Taken over only after Session::Load has returned, so a load that throws keeps the former
    // file name and emits no Changed.
    file_ = path;
    Q_EMIT Changed();
}

// Adds the documents of another session file to the running session; with no session yet it is an
// ordinary load. The file is first read into an application object of its own, so one that cannot
// be read leaves the open session untouched.
void HostSession::OpenFurther(const QString& path) {
    const auto app = App();
    if (!app) {
        Load(path);
        return;
    }
    standin::ApplicationPtr further;
    try {
        further =
            standin::Application::FromJson(standin::JsonNode(standin::ReadJsonFile(path), {}));
    } catch (const standin::SessionError& e) {
        fail(path + QStringLiteral(": ") + e.Description());
    }
    // All names are checked before any document is added. If the third of three documents is
    // already open, none of the three is taken over.
    for (const auto& d : further->Documents()->items) {
        if (app->FindDocument(d->Name())) {
            fail(QStringLiteral("%1: das Dokument \"%2\" ist schon geöffnet").arg(path, d->Name()));
        }
    }
    for (const auto& d : further->Documents()->items) {
        app->AddDocument(d);
    }
    Q_EMIT Changed();
}

// An empty name stands for the active document, and that result is not checked here, so callers
// have to allow for null. A name that is given but not open fails instead.
standin::DocumentPtr HostSession::document(const QString& name) const {
    const auto app = App();
    if (!app) {
        fail(QStringLiteral("Keine Sitzung geladen"));
    }
    if (name.isEmpty()) {
        return app->ActiveDocument();
    }
    auto d = app->FindDocument(name);
    if (!d) {
        fail(QStringLiteral("Kein Dokument \"%1\" geöffnet").arg(name));
    }
    return d;
}

void HostSession::Activate(const QString& name) {
    const auto app = App();
    // An empty name passes null on to the application rather than the active document that
    // document() would return for it. As document() is then skipped, the session check below is
    // what catches a missing session in that case.
    const standin::DocumentPtr target = name.isEmpty() ? nullptr : document(name);
    if (!app) {
        fail(QStringLiteral("Keine Sitzung geladen"));
    }
    app->Activate(target);
    Q_EMIT Changed();
}

void HostSession::Select(const QString& assembly, const QStringList& occurrences) {
    const standin::DocumentPtr d = document(assembly);
    if (!d || !d->IsAssembly()) {
        // `d` may be null here, when no name was given and no document is active; the text then
        // falls back to the name as passed.
        fail(QStringLiteral("\"%1\" ist keine Baugruppe").arg(d ? d->Name() : assembly));
    }
    // Collected in full before the document is touched, so one unknown name leaves the previous
    // selection in place. An empty list is passed on as an empty selection.
    std::vector<standin::StandinPtr> chosen;
    for (const QString& name : occurrences) {
        auto occurrence = d->Occurrences()->Find(name);
        if (!occurrence) {
            fail(QStringLiteral("Die Baugruppe \"%1\" hat kein Vorkommen \"%2\"")
                     .arg(d->Name(), name));
        }
        chosen.push_back(occurrence);
    }
    d->Select(std::move(chosen));
    Q_EMIT Changed();
}

void HostSession::LeaveEnvironment() {
    const auto app = App();
    if (!app) {
        fail(QStringLiteral("Keine Sitzung geladen"));
    }
    app->LeaveEnvironment();
    Q_EMIT Changed();
}

void HostSession::Save(const QString& path) {
    // An explicit path serves this one call only and does not replace saveFile_. Saving leaves the
    // session as it is, so no Changed follows.
    const QString target = path.isEmpty() ? saveFile_ : path;
    if (target.isEmpty()) {
        fail(QStringLiteral("Kein Dateiname zum Sichern angegeben"));
    }
    standin::Session::Save(target);
}

namespace {

/// A member given as a name or as "#id".
automation::Member memberOf(const QString& text) {
    const QString member = text.trimmed();
    if (member.isEmpty()) {
        fail(QStringLiteral("Kein Member angegeben"));
    }
    bool isId = false;
    // "#12" becomes the id 12. "#abc" does not parse, so isId stays false and the whole text, with
    // its sign, is used as a name, as is any text without the sign.
    const int id = member.startsWith(QLatin1Char('#')) ? member.mid(1).toInt(&isId) : 0;
    return isId ? automation::Member(id) : automation::Member(member);
}

} // namespace

void HostSession::ArmFault(const QString& path, const QString& member, int32_t code, int times,
                           const QString& on) {
    standin::Fault fault;
    fault.code = code;
    // Any negative number of times means without end; 0 and above are passed on as given.
    fault.times = times < 0 ? standin::Faults::Always : times;
    const QString kind = on.trimmed().toLower();
    if (kind == QLatin1String("read")) {
        fault.on = standin::FaultOn::Read;
    } else if (kind == QLatin1String("put")) {
        fault.on = standin::FaultOn::Put;
    } else if (kind.isEmpty() || kind == QLatin1String("any")) {
        fault.on = standin::FaultOn::Any;
    } else {
        // Fails before Arm is reached, so a misspelt kind arms nothing. Case and surrounding
        // blanks are ignored: " Read " counts as read.
        fail(QStringLiteral("Unbekannte Aufrufart \"%1\" (any, read oder put)").arg(on));
    }
    standin::Faults::Arm(path, memberOf(member), fault);
    Q_EMIT Changed();
}

void HostSession::ArmDelay(const QString& path, const QString& member, int milliseconds,
                           int times) {
    if (milliseconds < 0) {
        fail(QStringLiteral("Verzögerung %1 ms: erwartet 0 oder mehr").arg(milliseconds));
    }
    // As with faults, a negative number of times means without end. A delay that comes due is
    // picked up by AutomationService::Invoke, which holds back its reply for that long.
    standin::Delays::Arm(path, memberOf(member), milliseconds,
                         times < 0 ? standin::Delays::Always : times);
    Q_EMIT Changed();
}

} // namespace cadhost
