/*
 * Stateless helpers that can be called in any order; the only visible effect is the message box of
 * FileExists. TrimBlanks runs on TrimStrings, and the number parse is handed on to UserLocale.
 */
#include "app/Additional.h"

#include "app/Seams.h"
#include "app/UserLocale.h"

#include <QDir>
#include <QFileInfo>

namespace Additional {

bool FileExists(const QString& path, bool showMessage) {
    if (path.isEmpty() || path.endsWith(QLatin1Char('/'))) {
        return false;
    }
    const QFileInfo info(path);
    if (info.exists() && info.isFile()) {
        return true;
    }
    if (showMessage) {
        Seams::ShowMessageBox(QStringLiteral("Die gesuchte Datei\r\n") + path +
                                  QStringLiteral("\r\nexistiert nicht"),
                              MsgIcon::Critical, QStringLiteral("Einstellungen überprüfen"));
    }
    return false;
}

QString PathBesideFile(const QString& path, const QString& settingsFile) {
    if (path.isEmpty() || path.contains(QLatin1String("://")) || !QDir::isRelativePath(path)) {
        return path;
    }
    // Beside /a/b/x.ini, "../c.mdb" gives /a/c.mdb. cleanPath works on the text alone, so the file
    // need not exist.
    return QDir::cleanPath(QFileInfo(settingsFile).absoluteDir().filePath(path));
}

bool TryParseDouble(const QString& text, double& value) {
    return UserLocale::ParseDouble(text, value);
}

QString TrimStrings(const QString& text, const QStringList& strings) {
    QString result = text;
    bool removed = true;
    while (removed) {
        removed = false;
        for (const QString& s : strings) {
            // An empty string matches every text but removes nothing, so without this skip the
            // outer loop would never end.
            if (s.isEmpty()) {
                continue;
            }
            if (result.startsWith(s)) {
                result.remove(0, s.size());
                removed = true;
                // Each cut starts again at the first string: "xyx" with {"x", "y"} becomes "yx",
                // then "y", then empty.
                break;
            }
            if (result.endsWith(s)) {
                result.chop(s.size());
                removed = true;
                break;
            }
        }
    }
    return result;
}

QString TrimBlanks(const QString& text) {
    return TrimStrings(text, {QStringLiteral(" ")});
}

QString LeftPart(const QString& text, int count) {
    if (count >= 0) {
        return text.left(count);
    }
    // Five characters and a count of -2 keep 3; -5 or less keeps none.
    const qsizetype keep = text.size() + count;
    return keep > 0 ? text.left(keep) : QString();
}

} // namespace Additional
