/*
 * Holds at most one application as the running session and publishes it as the running automation
 * instance. The start functions all end in install, which stops the previous session before
 * registering the new one. Stop undoes the registrations, clears faults and delays and drops the
 * application. Resolve starts at the current application or one of its documents and follows a
 * textual path, one property read per step.
 */
#include "seservices/standin/Session.h"

#include "app/SharedState.h"

#include "seservices/automation/DispIds.h"
#include "seservices/standin/Delays.h"
#include "seservices/standin/Faults.h"
#include "seservices/standin/FileProperties.h"

#include <QJsonDocument>

namespace standin::Session {

namespace {

// A local static is built on first use, so it does not depend on the initialisation order of other
// source files.
ApplicationPtr& current() {
    static ApplicationPtr app;
    return app;
}

// Exists only for its initialiser, which registers Stop as a state reset during static
// initialisation.
[[maybe_unused]] const bool kStateReset = RegisterStateReset(&Stop);

// The application arrives fully built, so a session that fails to load leaves the running one in
// place. Stop has to come before Register, because it revokes the same ProgId and would otherwise
// remove the new entry.
ApplicationPtr install(ApplicationPtr app) {
    Stop();
    current() = app;
    automation::RunningObjects::Register(QString::fromLatin1(seid::Application::ProgId), app);
    FilePropertySets::RegisterClass();
    return app;
}

[[noreturn]] void pathError(const QString& path, const QString& problem) {
    throw AppError(-1, QStringLiteral("Pfad \"%1\": %2").arg(path, problem),
                   QStringLiteral("standin::Session"));
}

/// Splits at `separator` outside quotes and parentheses.
QStringList split(const QString& text, QChar separator) {
    QStringList parts;
    QString part;
    // Null means outside quotes; otherwise it holds the sign that opened them, so the other kind
    // of quote inside is plain text. Quotes stay in the parts: Item("x/y")/Name splits at "/" into
    // Item("x/y") and Name.
    QChar quote;
    int depth = 0;
    for (const QChar c : text) {
        if (!quote.isNull()) {
            if (c == quote) {
                quote = QChar();
            }
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (c == separator && depth == 0) {
            parts << part;
            part.clear();
            continue;
        }
        part += c;
    }
    // The last part is added even when empty, so the list has at least one entry and Resolve can
    // call front().
    parts << part;
    return parts;
}

Variant argument(const QString& raw) {
    const QString text = raw.trimmed();
    if (text.size() >= 2 &&
        (text.front() == QLatin1Char('"') || text.front() == QLatin1Char('\'')) &&
        text.back() == text.front()) {
        return text.mid(1, text.size() - 2);
    }
    bool ok = false;
    const int number = text.toInt(&ok);
    if (ok) {
        return static_cast<int32_t>(number);
    }
    const double real = text.toDouble(&ok);
    if (ok) {
        return real;
    }
    return text;
}

} // namespace

ApplicationPtr Start() {
    return install(std::make_shared<Application>());
}

ApplicationPtr Start(const QJsonObject& session) {
    return install(Application::FromJson(JsonNode(session, QString())));
}

ApplicationPtr StartFromText(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        throw SessionError(QStringLiteral("Sitzung: kein gültiges JSON-Objekt (Zeichen %1: %2)")
                               .arg(error.offset)
                               .arg(error.errorString()));
    }
    return Start(document.object());
}

ApplicationPtr Load(const QString& path) {
    // Read outside the try because these errors already begin with the path; errors in the content
    // name only the place within the file and get the path added below.
    const QJsonObject session = ReadJsonFile(path);
    try {
        return install(Application::FromJson(JsonNode(session, QString())));
    } catch (const SessionError& e) {
        throw SessionError(path + QStringLiteral(": ") + e.Description());
    }
}

ApplicationPtr Current() {
    return current();
}

QJsonObject ToJson() {
    if (!current()) {
        throw SessionError(QStringLiteral("Keine Sitzung läuft"));
    }
    return current()->ToJson();
}

void Save(const QString& path) {
    WriteJsonFile(path, ToJson());
}

// Also runs before each start, so it has to work when no session exists.
void Stop() {
    Faults::Clear();
    Delays::Clear();
    automation::RunningObjects::Revoke(QString::fromLatin1(seid::Application::ProgId));
    automation::RunningObjects::RevokeClass(QString::fromLatin1(seid::FileProperties::ProgId));
    current().reset();
}

StandinPtr Resolve(const QString& path) {
    // This copy keeps the application alive for the whole walk.
    const ApplicationPtr app = current();
    if (!app) {
        pathError(path, QStringLiteral("keine Sitzung läuft"));
    }
    const QStringList steps = split(path, QLatin1Char('/'));
    const QString root = steps.front().trimmed();
    StandinPtr object;
    if (root == QLatin1String("app")) {
        object = app;
    } else if (root == QLatin1String("active")) {
        object = app->ActiveDocument();
    } else if (root.startsWith(QLatin1String("doc:"))) {
        object = app->FindDocument(root.mid(4));
    } else {
        pathError(path, QStringLiteral("beginnt nicht mit app, active oder doc:NAME"));
    }
    if (!object) {
        pathError(path, QStringLiteral("kein Dokument \"%1\"").arg(root));
    }
    for (qsizetype i = 1; i < steps.size(); ++i) {
        const QString step = steps[i].trimmed();
        const qsizetype open = step.indexOf(QLatin1Char('('));
        const QString name = (open < 0 ? step : step.left(open)).trimmed();
        Args args;
        if (open >= 0) {
            if (!step.endsWith(QLatin1Char(')'))) {
                pathError(path, QStringLiteral("\")\" fehlt in \"%1\"").arg(step));
            }
            // For Item(Stelvarn) the bracket is at 4 and the size is 14, so 8 characters are taken
            // from position 5: Stelvarn.
            const QString inner = step.mid(open + 1, step.size() - open - 2);
            // Split returns one empty part for empty text, so without this test "Item()" would
            // pass an argument.
            if (!inner.trimmed().isEmpty()) {
                for (const QString& a : split(inner, QLatin1Char(','))) {
                    args.push_back(argument(a));
                }
            }
        }
        bool isId = false;
        // If no number follows "#", isId stays false and the whole step name, "#" included, is
        // looked up as a name.
        const int id = name.startsWith(QLatin1Char('#')) ? name.mid(1).toInt(&isId) : 0;
        try {
            const Variant result = isId ? object->InvokeDirect(id, InvokeKind::PropertyGet, args)
                                        : object->InvokeDirect(name, InvokeKind::PropertyGet, args);
            // An object that is not a StandinObject casts to null and is reported below.
            object = std::dynamic_pointer_cast<StandinObject>(automation::AsObject(result));
        } catch (const automation::AutomationError& e) {
            pathError(path, QStringLiteral("\"%1\": %2").arg(step, e.Description()));
        }
        if (!object) {
            pathError(path, QStringLiteral("\"%1\" führt zu keinem Objekt").arg(step));
        }
    }
    return object;
}

} // namespace standin::Session
