// The Jet reader helper as the catalogue tool runs it: a program of its own
// (not a fork of the tool), with nothing of the tool's but what it was given,
// a CPU-time limit, and no life beyond the tool's.
#include "catalogue/engine/ReaderProcess.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>
#include <signal.h>

namespace {

qint64 readerOf(qint64 parent) {
    return testsupport::ChildRunning(parent, QLatin1String(engine::ReaderProgramName));
}

bool alive(qint64 pid) {
    return testsupport::ProcessAlive(pid);
}

TEST(ReaderProcess, EndingTheToolWhileTheReaderLoopsLeavesNoReader) {
    const QString looping =
        QDir::current().filePath(QStringLiteral("tests/catalogue/engine/regression/"
                                                "jet-libmdb-loop-orphan-150s.mdb"));
    ASSERT_TRUE(QFileInfo::exists(looping));
    QTemporaryDir cache;
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache.path());
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral(STELVARN_KATALOG_PROGRAM), {QStringLiteral("check"), looping});
    ASSERT_TRUE(tool.waitForStarted());
    const qint64 toolPid = tool.processId();

    qint64 reader = 0;
    QElapsedTimer waited;
    waited.start();
    while ((reader = readerOf(toolPid)) == 0 && waited.elapsed() < 3000) {
        QThread::msleep(20);
    }
    ASSERT_NE(reader, 0) << "no reader helper started";

    // A CPU-time limit of its own: the file's 274,432 bytes give 5.05 s,
    // rounded up to whole seconds. The helper sets it first thing after its
    // start, so it is waited for.
    const auto cpuLimit = [reader] {
        const QByteArray limits = testsupport::ProcFile(reader, QStringLiteral("limits"));
        const qsizetype line = limits.indexOf("Max cpu time");
        return line < 0 ? QByteArray()
                        : limits.mid(line, limits.indexOf('\n', line) - line).simplified();
    };
    waited.restart();
    while (cpuLimit() != "Max cpu time 6 7 seconds" && waited.elapsed() < 3000) {
        QThread::msleep(20);
    }
    EXPECT_EQ(cpuLimit(), "Max cpu time 6 7 seconds");

    // Nothing inherited but what it was given (standard input, output and
    // error, the image); beyond those only what it opened itself: the file.
    const QStringList fds = QDir(QStringLiteral("/proc/%1/fd").arg(reader))
                                .entryList(QDir::NoDotAndDotDot | QDir::AllEntries, QDir::Name);
    ASSERT_GE(fds.size(), 4);
    EXPECT_EQ(fds.mid(0, 4), (QStringList{"0", "1", "2", "3"}));
    for (const QString& fd : fds.mid(4)) {
        EXPECT_EQ(QFile::symLinkTarget(QStringLiteral("/proc/%1/fd/%2").arg(reader).arg(fd)),
                  QFileInfo(looping).canonicalFilePath())
            << "descriptor " << fd.toStdString();
    }
    // Its standard output is its answer pipe, not the tool's output.
    EXPECT_NE(QFile::symLinkTarget(QStringLiteral("/proc/%1/fd/1").arg(reader)),
              QFile::symLinkTarget(QStringLiteral("/proc/%1/fd/1").arg(toolPid)));
    EXPECT_EQ(QFile::symLinkTarget(QStringLiteral("/proc/%1/fd/0").arg(reader)),
              QStringLiteral("/dev/null"));

    ::kill(static_cast<pid_t>(toolPid), SIGKILL);
    ASSERT_TRUE(tool.waitForFinished(5000));
    waited.restart();
    while (alive(reader) && waited.elapsed() < 3000) {
        QThread::msleep(20);
    }
    EXPECT_FALSE(alive(reader)) << "the reader outlived the tool";
}

} // namespace
