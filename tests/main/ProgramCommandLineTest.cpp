// The three programs on the command line: --version prints the project's
// version and --help a German help, both without a display, a settings file
// or a bus; a second copy of the program says so in one line and ends with
// success.
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Ended {
    int status = -1;
    QString out;
    QString err;
};

/// Runs `program` without a display and without a platform plugin chosen,
/// as from a plain terminal.
Ended runBare(const QString& program, const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Ended ended;
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
        return ended;
    }
    ended.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    ended.out = QString::fromUtf8(process.readAllStandardOutput());
    ended.err = QString::fromUtf8(process.readAllStandardError());
    return ended;
}

struct ProgramCase {
    const char* name;
    const char* path;
};

class ProgramCommandLine : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramCommandLine, VersionAndHelpNeedNothingElse) {
    const QString program = QString::fromUtf8(GetParam().path);
    const Ended version = runBare(program, {QStringLiteral("--version")});
    EXPECT_EQ(version.status, 0) << version.err.toStdString();
    EXPECT_EQ(version.out, QString::fromUtf8(GetParam().name) +
                               QStringLiteral(" " STELVARN_PROJECT_VERSION "\n"));

    const Ended help = runBare(program, {QStringLiteral("--help")});
    EXPECT_EQ(help.status, 0) << help.err.toStdString();
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("Aufruf:"))) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains(QString::fromUtf8(GetParam().name) + QLatin1Char(' ')))
        << help.out.toStdString();
    EXPECT_TRUE(help.out.contains(QStringLiteral("--version"))) << help.out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramCommandLine,
                         ::testing::Values(ProgramCase{"stelvarn", STELVARN_PROGRAM},
                                           ProgramCase{"stelvarn-katalog",
                                                       STELVARN_KATALOG_PROGRAM},
                                           ProgramCase{"stelvarn-cad", STELVARN_CAD_PROGRAM}),
                         [](const auto& info) {
                             QString name = QString::fromUtf8(info.param.name);
                             return name.remove(QLatin1Char('-')).toStdString();
                         });

// The PostgreSQL client library and the TLS, Kerberos and LDAP libraries it
// brings cost every start several milliseconds; it is loaded only for a
// catalogue on a server. The dynamic loader lists what a start loads.
TEST(ProgramCommandLine, TheProgramAndTheToolStartWithoutThePostgreSqlLibrary) {
    for (const char* program : {STELVARN_PROGRAM, STELVARN_KATALOG_PROGRAM}) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LD_TRACE_LOADED_OBJECTS"), QStringLiteral("1"));
        process.setProcessEnvironment(environment);
        process.start(QString::fromUtf8(program), {QStringLiteral("--version")});
        ASSERT_TRUE(process.waitForFinished(10000)) << program;
        const QString loaded = QString::fromUtf8(process.readAllStandardOutput());
        EXPECT_TRUE(loaded.contains(QStringLiteral("libQt6Core"))) << loaded.toStdString();
        EXPECT_FALSE(loaded.contains(QStringLiteral("libpq"))) << program << "\n"
                                                               << loaded.toStdString();
    }
}

TEST(ProgramCommandLine, ASecondCopySaysItRunsAlreadyAndEndsWithSuccess) {
    // Both copies in one private runtime folder, so they meet each other's
    // lock and no other one. The first has no CAD application and waits.
    QTemporaryDir runtime;
    QTemporaryDir folder;
    ASSERT_TRUE(QFile::copy(QStringLiteral(STELVARN_PROGRAM), folder.filePath("stelvarn")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(STELVARN_READER_PROGRAM),
                            folder.filePath("stelvarn-jetreader")));
    QFile ini(folder.filePath(QStringLiteral("VOZevada.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(testsupport::DemoCatalogueSettings());
    ini.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    // No CAD application on this bus: the first copy shows its window and waits.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + runtime.filePath(QStringLiteral("kein-bus")));

    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(folder.filePath(QStringLiteral("stelvarn")), {});
    ASSERT_TRUE(first.waitForStarted());
    // The first copy holds the lock once its lock file is there.
    bool locked = false;
    for (int i = 0; i < 100 && !locked; ++i) {
        locked = QFile::exists(runtime.filePath(QStringLiteral("stelvarn.lock")));
        if (!locked) {
            first.waitForFinished(50);
        }
    }
    ASSERT_TRUE(locked && first.state() == QProcess::Running) << first.readAll().toStdString();

    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(folder.filePath(QStringLiteral("stelvarn")), {});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(second.readAllStandardError(), QByteArray("Stelvarn läuft bereits.\n"));
    EXPECT_EQ(first.state(), QProcess::Running) << "the first copy runs on";
    first.kill();
    first.waitForFinished();
}

} // namespace
