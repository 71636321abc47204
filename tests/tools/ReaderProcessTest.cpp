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

struct MisbehavingHelper {
    const char* name;
    const char* script; ///< the helper's body, a shell script
    const char* reason; ///< part of the tool's message
};

class ReaderProcessMisbehaving : public ::testing::TestWithParam<MisbehavingHelper> {};

// The wait for the helper stays bounded whatever the helper does: the
// program's limit for a small file is 5 s.
TEST_P(ReaderProcessMisbehaving, TheToolEndsWithinTheLimit) {
    QTemporaryDir folder;
    const QString tool = folder.filePath(QStringLiteral("stelvarn-katalog"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(STELVARN_KATALOG_PROGRAM), tool));
    QFile helper(folder.filePath(QString::fromLatin1(engine::ReaderProgramName)));
    ASSERT_TRUE(helper.open(QIODevice::WriteOnly));
    helper.write(QByteArray("#!/bin/sh\n") + GetParam().script + "\n");
    helper.close();
    helper.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString catalogue = folder.filePath(QStringLiteral("katalog.mdb"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("tests/testdata/catalogue/katalog.mdb"), catalogue));

    QTemporaryDir cache;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache.path());
    process.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    process.start(tool, {QStringLiteral("check"), catalogue});
    ASSERT_TRUE(process.waitForFinished(20000)) << "the tool waits without end";
    EXPECT_LT(clock.elapsed(), 9000);
    EXPECT_EQ(process.exitCode(), 2);
    const QString said =
        QString::fromUtf8(process.readAllStandardError() + process.readAllStandardOutput());
    EXPECT_TRUE(said.contains(QString::fromUtf8(GetParam().reason))) << said.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Helpers, ReaderProcessMisbehaving,
                         ::testing::Values(
                             // It talks without end into its answer pipe.
                             MisbehavingHelper{"TalksWithoutEnd", "exec yes XXXX", "brach ab"},
                             // It closes its answer and then sleeps, using no CPU time.
                             MisbehavingHelper{"ClosesItsAnswerAndSleeps",
                                               "exec >&-\nexec sleep 60", "dauerte länger"},
                             // It is ended from outside (kill -9): the file is not
                             // blamed, the signal is named.
                             MisbehavingHelper{"KilledFromOutside", "kill -KILL $$",
                                               "wurde durch das Signal SIGKILL beendet"},
                             // It crashes on the file: the file is damaged.
                             MisbehavingHelper{"Crashes", "kill -SEGV $$", "brach ab"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// A copy of the tool outside the build folder, as an installed one, finds
// its helper beside it only: the helper of the build folder is never used.
TEST(ReaderProcessPlace, AToolOutsideTheBuildFolderUsesOnlyTheHelperBesideIt) {
    QTemporaryDir folder;
    const QString tool = folder.filePath(QStringLiteral("stelvarn-katalog"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(STELVARN_KATALOG_PROGRAM), tool));
    QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QTemporaryDir cache;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache.path());
    process.setProcessEnvironment(environment);
    const QStringList query = {
        QStringLiteral("query"),
        QDir::current().absoluteFilePath(QStringLiteral("tests/testdata/catalogue/katalog.mdb")),
        QStringLiteral("SELECT COUNT(*) FROM STELVARN")};
    process.start(tool, query);
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_TRUE(process.readAllStandardError().contains("fehlt neben dem Programm"));

    ASSERT_TRUE(QFile::copy(QStringLiteral(STELVARN_READER_PROGRAM),
                            folder.filePath(QString::fromLatin1(engine::ReaderProgramName))));
    process.start(tool, query);
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

} // namespace
