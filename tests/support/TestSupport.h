// Helpers shared by the tests: recording seams, a temporary program folder,
// the locale switch and the path to the shared test data.
#pragma once

#include "app/Seams.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

/// Readable QString values in test failures.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace testsupport {

struct RecordedMessage {
    QString text;
    MsgIcon icon;
    QString caption;
};

/// Replaces every seam by a recorder for the lifetime of the object: message
/// boxes are recorded, the process end throws ProcessEnded, the program folder
/// is a fresh temporary folder, the clock is fixed, no other copy runs. Resets
/// the shared state (every seam with it) before and after.
class SeamRecorder {
public:
    SeamRecorder();
    ~SeamRecorder();
    SeamRecorder(const SeamRecorder&) = delete;
    SeamRecorder& operator=(const SeamRecorder&) = delete;

    /// The shared state reset and the recorders put back, as a new process
    /// on the same platform starts; the recorded messages and the program
    /// folder stay.
    void Restart();

    std::vector<RecordedMessage> messages;
    int exitCount = 0;
    /// The exit status of the last process end; -1 before any.
    int exitCode = -1;
    QDateTime now = QDateTime(QDate(2026, 3, 7), QTime(9, 5, 3));

    /// The temporary program folder, without trailing "/".
    QString folder() const { return dir_.path(); }
    /// A file inside the program folder.
    QString file(const QString& name) const { return dir_.filePath(name); }
    /// Writes `bytes` to a file of the program folder.
    void writeFile(const QString& name, const QByteArray& bytes) const;
    QByteArray readFile(const QString& name) const;

private:
    QTemporaryDir dir_;
};

/// Sets the user locale for the lifetime of the object.
class LocaleScope {
public:
    explicit LocaleScope(const QString& name);
    ~LocaleScope();
};

/// The content of /proc/PID/NAME; empty when it cannot be read.
QByteArray ProcFile(qint64 pid, const QString& name);

/// The child of process `parent` that runs the program file `programName`
/// (read from /proc), or 0.
qint64 ChildRunning(qint64 parent, const QString& programName);

/// True while process `pid` exists and is no zombie.
bool ProcessAlive(qint64 pid);

/// Path of a test-data file: below tests/testdata (the project's own
/// catalogues), else below ../shared/testdata (the large timing catalogue,
/// public Jet files); empty when neither holds it (tests then skip).
QString TestDataPath(const QString& relative);

/// A settings file VOZevada.ini naming the demo catalogue (demo/katalog.mdb,
/// from the project folder the tests run in) by its absolute path, with the
/// run log off.
QByteArray DemoCatalogueSettings();

} // namespace testsupport

/// Skips the test when the shared test data is not there.
#define REQUIRE_TESTDATA(var, relative)                                                            \
    const QString var = testsupport::TestDataPath(relative);                                       \
    if (var.isEmpty()) {                                                                           \
        GTEST_SKIP() << "Testdaten " << (relative) << " fehlen";                                   \
    }
