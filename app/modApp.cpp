#include "app/modApp.h"

#include "app/Additional.h"
#include "app/INIcls.h"
#include "app/Profiler.h"
#include "app/Seams.h"
#include "app/ServerUri.h"
#include "app/SharedState.h"
#include "app/modMain.h"

namespace modApp {
namespace {

StartupSteps& steps() {
    static StartupSteps s;
    return s;
}

[[maybe_unused]] const bool kStateReset = RegisterStateReset([] { steps() = StartupSteps{}; });

enum SettingKind { KindText = 1, KindInteger = 2 };

/// LookupSetting through the installed step; a Null value counts as not found.
bool lookupNonNull(const QString& name, int kind) {
    if (!steps().LookupSetting || !steps().LookupSetting(name, kind)) {
        return false;
    }
    if (LookupValue.isNull() || LookupValue.isEmpty()) {
        return false;
    }
    return !(LookupValue.isString() && LookupValue.toText().isEmpty());
}

/// Reads the setting `name` as `kind` and hands it to `take`; a value that is
/// missing, Null or cannot be read as that kind counts as not found and ends
/// the start with the message that names the setting.
template <class Take> void requireSetting(const QString& name, int kind, Take take) {
    bool found = lookupNonNull(name, kind);
    if (found) {
        try {
            take(LookupValue);
        } catch (const ConversionError&) {
            found = false;
        }
    }
    if (!found) {
        LastMessage = QStringLiteral("Wert für %1 in Einstellungen nicht gefunden").arg(name);
        QuitApp(ExitStartFailed);
    }
}

} // namespace

void SetStartupSteps(StartupSteps s) {
    steps() = std::move(s);
}

const StartupSteps& GetStartupSteps() {
    return steps();
}

void InitToolbarButtons() {
    ToolbarButtons = OneBasedList<ToolbarButton>(3);
    ToolbarButtons(1) = {QStringLiteral("do"),
                         QStringLiteral("Dimensionen und Eigenschaften schreiben")};
    ToolbarButtons(2) = {QStringLiteral("help"), QStringLiteral("Hilfe")};
    ToolbarButtons(3) = {QStringLiteral("exit"), QStringLiteral("Beenden")};
}

void InitApp() {
    modMain::SavedWindowRect = modMain::LoadWindowRect();

    if (steps().InitToolbarButtons) {
        steps().InitToolbarButtons();
    }

    if (!ReadDbSettings()) {
        QuitApp(ExitStartFailed);
    }

    // Connect leaves the engine's description, CR LF and its source in an
    // empty LastMessage; the description (it names the file, never the
    // password) becomes the second line of the message and of the log entry.
    LastMessage.clear();
    if (!steps().CreateConnectionAndConnect || !steps().CreateConnectionAndConnect(DbPath)) {
        const qsizetype sourceStart = LastMessage.lastIndexOf(QStringLiteral("\r\n"));
        const QString reason = sourceStart >= 0 ? LastMessage.left(sourceStart) : LastMessage;
        LastMessage = QStringLiteral("Datenbankverbindung gescheitert");
        if (!reason.isEmpty()) {
            LastMessage += QStringLiteral("\r\n") + reason;
        }
        Profiler::LogAppend(LastMessage);
        Profiler::LogFlush(QString());
        QuitApp(ExitStartFailed);
    }

    // A server URI may carry a password; the log never does.
    Profiler::LogAppend(QStringLiteral("Datenbankverbindung mit ") +
                        ServerUri::WithoutPassword(DbPath) + QStringLiteral(" hergestellt."));
    if (!CatalogueNotice.isEmpty()) {
        Profiler::LogAppend(CatalogueNotice);
    }
    Profiler::LogFlush(QString());

    if (steps().CreateRecordset) {
        steps().CreateRecordset();
    }

    requireSetting(QStringLiteral("Abmass"), KindText,
                   [](const Variant& value) { LengthVariableName = value.toText(); });
    requireSetting(QStringLiteral("Blechstärke"), KindInteger,
                   [](const Variant& value) { ThicknessLevel = value.toLong(); });

    if (steps().LoadMainForm) {
        steps().LoadMainForm();
    }
}

bool ReadDbSettings() {
    const QString global = QStringLiteral("Global");
    DbPath = Additional::PathBesideFile(
        modMain::IniFile->GetVal(modMain::IniPath, global, QStringLiteral("MDB")),
        modMain::IniPath);
    if (DbPath.isEmpty()) {
        LastMessage = QStringLiteral("Fehlender Datenbankname");
        return false;
    }
    // A catalogue on a server is looked for when it is opened.
    if (!ServerUri::IsServerUri(DbPath) && !Additional::FileExists(DbPath, true)) {
        LastMessage = QStringLiteral("Datenbank nicht vorhanden");
        return false;
    }
    SettingsTable = modMain::IniFile->GetVal(modMain::IniPath, global, QStringLiteral("Info"));
    if (SettingsTable.isEmpty()) {
        LastMessage = QStringLiteral("Eintrag Info im Inifile überprüfen");
        return false;
    }
    return true;
}

void QuitApp(int exitStatus) {
    modMain::IniFile.reset();
    // The connection's clean-up closes and releases the shared recordset.
    DbConnection.reset();
    if (!LastMessage.isEmpty()) {
        Seams::ShowMessageBox(LastMessage, MsgIcon::Critical, AppTitle);
    }
    Seams::EndProcess(exitStatus);
}

} // namespace modApp
