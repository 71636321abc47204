/*
 * Watches processes through /proc, puts recording handlers behind the application's seams and
 * finds test data. The seam handlers hold the SeamRecorder's address, so its destructor resets the
 * shared state while its members still exist. The paths to test data and demo catalogue start at
 * the current directory, so the tests must run from the project folder.
 */
#include "tests/support/TestSupport.h"

#include "app/Errors.h"
#include "app/SharedState.h"
#include "app/UserLocale.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace testsupport {

QByteArray ProcFile(qint64 pid, const QString& name) {
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

qint64 ChildRunning(qint64 parent, const QString& programName) {
    const QByteArray children = ProcFile(parent, QStringLiteral("task/%1/children").arg(parent));
    // An unreadable or empty list still splits into one empty piece, which toLongLong() turns into
    // 0 and pid > 0 drops.
    for (const QByteArray& child : children.simplified().split(' ')) {
        const qint64 pid = child.toLongLong();
        if (pid > 0 &&
            QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid))).fileName() ==
                programName) {
            return pid;
        }
    }
    return 0;
}

bool ProcessAlive(qint64 pid) {
    const QByteArray stat = ProcFile(pid, QStringLiteral("stat"));
    if (stat.isEmpty()) {
        return false;
    }
    // The state letter follows the name in brackets, which may itself hold a bracket: in "42 (a)
    // b) Z 1" the last ) is at index 8 and the Z at 10.
    const qsizetype close = stat.lastIndexOf(')');
    return close < 0 || stat.mid(close + 2, 1) != "Z";
}

SeamRecorder::SeamRecorder() {
    Restart();
}

void SeamRecorder::Restart() {
    ResetSharedState();
    Seams::SetMessageBoxHandler([this](const QString& text, MsgIcon icon, const QString& caption) {
        messages.push_back({text, icon, caption});
    });
    Seams::SetExitHandler([this](int code) {
        ++exitCount;
        exitCode = code;
        // Throwing keeps the code under test from running on past its exit; count and code are
        // already stored by then.
        throw ProcessEnded{code};
    });
    Seams::SetProgramFolder(dir_.path());
    // Reads now at each call, so a test can move the time by assigning it.
    Seams::SetClock([this] { return now; });
    Seams::SetRunningCopyCheck([] { return false; });
}

SeamRecorder::~SeamRecorder() {
    ResetSharedState();
}

void SeamRecorder::writeFile(const QString& name, const QByteArray& bytes) const {
    QFile f(file(name));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ADD_FAILURE() << "cannot write " << f.fileName().toStdString();
        return;
    }
    f.write(bytes);
}

QByteArray SeamRecorder::readFile(const QString& name) const {
    QFile f(file(name));
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return f.readAll();
}

LocaleScope::LocaleScope(const QString& name) {
    UserLocale::Set(QLocale(name));
}
LocaleScope::~LocaleScope() {
    // Goes back to the system's locale, not to one set by an outer LocaleScope, so scopes do not
    // nest.
    UserLocale::ResetToSystem();
}

QString TestDataPath(const QString& relative) {
    // The project's own catalogues live in tests/testdata; the large timing
    // catalogue and the public Jet files only in the shared folder beside it.
    for (const char* base : {"tests/testdata/", "../shared/testdata/"}) {
        const QString path = QDir::current().filePath(QLatin1String(base) + relative);
        if (QFileInfo::exists(path)) {
            return QFileInfo(path).absoluteFilePath();
        }
    }
    return QString();
}

QByteArray DemoCatalogueSettings() {
    return "[Global]\r\nMDB=" +
           QDir::current().absoluteFilePath(QStringLiteral("demo/katalog.mdb")).toUtf8() +
           "\r\nInfo=EINSTELLUNGEN\r\nLog=False\r\n";
}

} // namespace testsupport
