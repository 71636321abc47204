#include "tests/support/TestSupport.h"

#include "app/Errors.h"
#include "app/SharedState.h"
#include "app/UserLocale.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace testsupport {

SeamRecorder::SeamRecorder() {
    ResetSharedState();
    Seams::ResetAll();
    Seams::SetMessageBoxHandler([this](const QString& text, MsgIcon icon, const QString& caption) {
        messages.push_back({text, icon, caption});
    });
    Seams::SetExitHandler([this](int code) {
        ++exitCount;
        throw ProcessEnded{code};
    });
    Seams::SetProgramFolder(dir_.path());
    Seams::SetClock([this] { return now; });
    Seams::SetRunningCopyCheck([] { return false; });
}

SeamRecorder::~SeamRecorder() {
    ResetSharedState();
    Seams::ResetAll();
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

} // namespace testsupport
