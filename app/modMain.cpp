#include "app/modMain.h"

#include "app/Additional.h"
#include "app/INIcls.h"
#include "app/Profiler.h"
#include "app/Seams.h"
#include "app/modApp.h"

#include <QFileInfo>
#include <QStringList>

#include <cstdio>

namespace modMain {
namespace {

/// A text as a truth value; nothing when it is no truth value.
std::optional<bool> readTruthValue(const QString& text) {
    try {
        return Variant(text).toBool();
    } catch (const ConversionError&) {
        return std::nullopt;
    }
}

/// A key of section Global read as a truth value (True/False in any letter
/// case, or a number); nothing when it is missing or no truth value.
std::optional<bool> readGlobalSwitch(const QString& key) {
    const QString text = IniFile->GetVal(IniPath, QStringLiteral("Global"), key);
    return text.isEmpty() ? std::nullopt : readTruthValue(text);
}

} // namespace

void Main() {
    if (Seams::AnotherCopyRunning()) {
        // Not a failure: the user's copy runs on. One line says why nothing
        // opens, for a start from a terminal or a script.
        std::fputs("Stelvarn läuft bereits.\n", stderr);
        Seams::EndProcess(0);
    }

    AppPath = Seams::ProgramFolder();
    if (!AppPath.endsWith(QLatin1Char('/'))) {
        AppPath += QLatin1Char('/');
    }

    IniFile = std::make_shared<INIcls>();

    const QString message = CheckIniFile();
    if (!message.isEmpty()) {
        Seams::ShowMessageBox(message, MsgIcon::Critical, AppTitle);
        IniFile.reset();
        Seams::EndProcess(modApp::ExitStartFailed);
    }

    Profiler::LoggingOff = !readGlobalSwitch(QStringLiteral("Log")).value_or(false);
    KeepWindowAfterDo = readGlobalSwitch(QStringLiteral("Weiterarbeiten")).value_or(false);

    Profiler::LogStart();
    modApp::InitApp();
}

QString CheckIniFile() {
    IniPath = AppPath + QStringLiteral("VOZevada.ini");
    if (Additional::FileExists(IniPath, false)) {
        return QString();
    }
    return QStringLiteral("Die Datei \r\n") + IniPath +
           QStringLiteral("\r\n wurde nicht gefunden.");
}

WindowRect LoadWindowRect() {
    const QString section = IniFile->GetSection(IniPath, AppTitle);
    if (section.isEmpty()) {
        return WindowRect{};
    }
    const QStringList pieces = section.split(QChar(u'\0'));
    if (pieces.size() < 4) {
        return WindowRect{};
    }
    int32_t values[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = pieces[i].trimmed().toInt(&ok);
        if (!ok) {
            return WindowRect{};
        }
    }
    return WindowRect{values[0], values[1], values[2], values[3]};
}

bool SaveWindowRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // One read-modify-write that replaces the section where it stands: a
    // removal followed by a write would read the file twice and move the
    // section to the end.
    const QChar nul(u'\0');
    const QString text = QString::number(left) + nul + QString::number(top) + nul +
                         QString::number(static_cast<int64_t>(right) - left) + nul +
                         QString::number(static_cast<int64_t>(bottom) - top) + nul;
    // The file was there at the start: one that is gone now was removed on
    // purpose, and a new one holding the window section alone would only
    // stand in the way ("Fehlender Datenbankname" at the next start).
    if (!QFileInfo::exists(IniPath)) {
        Profiler::LogFlush(QStringLiteral("Fensterposition nicht gespeichert: ") + IniPath +
                           QStringLiteral(" fehlt"));
        return false;
    }
    QString error;
    if (!IniFile->SetArr(IniPath, AppTitle, text, &error)) {
        Profiler::LogFlush(QStringLiteral("Fensterposition nicht gespeichert: ") + IniPath +
                           QStringLiteral(": ") + error);
        return false;
    }
    return true;
}

} // namespace modMain
