// Start-up and shutdown: the order of the steps, every failure message, the
// log switch and the single running copy.
#include "app/INIcls.h"
#include "app/Profiler.h"
#include "app/SharedState.h"
#include "app/modApp.h"
#include "app/modMain.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

#include <unistd.h>

namespace {

/// Takes what the process writes to its standard error (descriptor 2) while
/// it lives.
class StandardErrorCapture {
public:
    // The flush comes first so that text already buffered still goes to the old target. Descriptor
    // 2 is then kept under a second number and pointed at a temporary file, which also catches
    // output that bypasses the C stream.
    StandardErrorCapture() {
        std::fflush(stderr);
        saved_ = ::dup(2);
        file_ = std::tmpfile();
        ::dup2(::fileno(file_), 2);
    }
    // Buffered text must reach the temporary file before descriptor 2 is put back, or it would
    // appear on the real standard error. Closing the stream also deletes the temporary file.
    ~StandardErrorCapture() {
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        std::fclose(file_);
    }
    // A copy would restore descriptor 2 and close the same handles a second time.
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;
    QByteArray Text() {
        std::fflush(stderr);
        QFile read;
        // A QFile opened on an existing descriptor does not close it by default, so file_ stays
        // usable for the destructor.
        if (!read.open(::fileno(file_), QIODevice::ReadOnly)) {
            return {};
        }
        // Descriptor 2 and this one share a single file position, which stands behind the text
        // just written. Reading to the end puts it back there, so later output is appended.
        read.seek(0);
        return read.readAll();
    }

private:
    int saved_ = -1;
    std::FILE* file_ = nullptr;
};

/// Start-up with fake catalogue and window steps that record what ran.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The catalogue only has to exist, as the connection is faked; its content is not a real
        // database.
        seams.writeFile(QStringLiteral("katalog.mdb"), "x");
        modApp::StartupSteps steps;
        // The steps hold a pointer to this fixture, so they must not be called once the test is
        // over.
        steps.InitToolbarButtons = [this] { calls << QStringLiteral("toolbar"); };
        steps.CreateConnectionAndConnect = [this](const QString& path) {
            calls << QStringLiteral("connect ") + path;
            return connectOk;
        };
        steps.CreateRecordset = [this] { calls << QStringLiteral("recordset"); };
        // The answer travels two ways: the return value says whether the setting exists, and the
        // value itself goes into modApp::LookupValue. A missing setting leaves LookupValue
        // untouched.
        steps.LookupSetting = [this](const QString& name, int kind) {
            calls << QStringLiteral("lookup %1 %2").arg(name).arg(kind);
            const auto found = settings.find(name);
            if (found == settings.end()) {
                return false;
            }
            modApp::LookupValue = found->second;
            return true;
        };
        steps.LoadMainForm = [this] { calls << QStringLiteral("form"); };
        modApp::SetStartupSteps(steps);
    }

    void writeIni(const QByteArray& global) {
        seams.writeFile(QStringLiteral("VOZevada.ini"), "[Global]\r\n" + global);
    }
    // Ends with CR LF, so that a test can append another section directly. Log=1 switches the run
    // log on.
    QByteArray validGlobal() const {
        return "MDB=" + seams.file("katalog.mdb").toUtf8() + "\r\nInfo=EINSTELLUNGEN\r\nLog=1\r\n";
    }
    /// Runs Main; true when the process was ended.
    bool runMain() {
        // In the tests the end of the process arrives as an exception, which lets a test look at
        // the state afterwards. A start that succeeds returns from Main normally.
        try {
            modMain::Main();
        } catch (const ProcessEnded&) {
            return true;
        }
        return false;
    }
    QStringList texts() const {
        QStringList result;
        for (const auto& m : seams.messages) {
            result << m.text;
        }
        return result;
    }

    testsupport::SeamRecorder seams;
    QStringList calls;
    bool connectOk = true;
    // The two settings a start needs. Tests erase one or set it to Null to make the start fail.
    std::map<QString, Variant> settings = {{QStringLiteral("Abmass"), Variant("Länge")},
                                           {QStringLiteral("Blechstärke"), Variant(int16_t(2))}};
};

TEST_F(StartupTest, RunsEveryStepInOrder) {
    writeIni(validGlobal());
    EXPECT_FALSE(runMain());
    // The order is part of the contract: the lookups need the recordset, the recordset needs the
    // connection, and the form comes last, once the settings are known.
    EXPECT_EQ(calls, QStringList({"toolbar", "connect " + seams.file("katalog.mdb"), "recordset",
                                  "lookup Abmass 1", "lookup Blechstärke 2", "form"}));
    EXPECT_EQ(modMain::AppPath, seams.folder() + QLatin1Char('/'));
    EXPECT_EQ(modMain::IniPath, seams.file("VOZevada.ini"));
    EXPECT_EQ(modApp::SettingsTable, QStringLiteral("EINSTELLUNGEN"));
    EXPECT_EQ(modApp::LengthVariableName, QStringLiteral("Länge"));
    EXPECT_EQ(modApp::ThicknessLevel, 2);
    EXPECT_TRUE(seams.messages.empty());
    EXPECT_EQ(seams.readFile("Stelvarn.txt"),
              "Stelvarn.exe gestartet: 07.03.26 09:05:03\r\n\r\nDatenbankverbindung mit " +
                  seams.file("katalog.mdb").toUtf8() + " hergestellt.\r\n");
}

TEST_F(StartupTest, ARelativeCatalogueIsFoundBesideTheSettingsFile) {
    // Started from another folder, as from a desktop entry or a shell
    // elsewhere: the working folder plays no part.
    ASSERT_TRUE(QDir().mkpath(seams.file("daten")));
    seams.writeFile(QStringLiteral("daten/katalog.mdb"), "x");
    const QString before = QDir::currentPath();
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    // Both spellings must reach the connection as the same absolute path, with the "." and ".."
    // parts resolved.
    for (const char* mdb : {"daten/katalog.mdb", "./daten/../daten/katalog.mdb"}) {
        calls.clear();
        writeIni(QByteArray("MDB=") + mdb + "\r\nInfo=T\r\n");
        EXPECT_FALSE(runMain()) << mdb << ": " << modApp::LastMessage.toStdString();
        EXPECT_TRUE(calls.contains("connect " + seams.file("daten/katalog.mdb"))) << mdb;
    }
    // A missing one is named with the path it was looked for at.
    writeIni("MDB=fehlt.mdb\r\nInfo=T\r\n");
    EXPECT_TRUE(runMain());
    // value(0) gives an empty string when there was no message, so the test then fails here
    // instead of crashing.
    EXPECT_EQ(texts().value(0), QStringLiteral("Die gesuchte Datei\r\n") + seams.file("fehlt.mdb") +
                                    QStringLiteral("\r\nexistiert nicht"));
    // The working folder belongs to the whole process, and the temporary one is deleted at the end
    // of this test. Only EXPECT_ checks stand after the change of folder, so this line is reached
    // even when one of them fails.
    QDir::setCurrent(before);
}

TEST_F(StartupTest, ReadsTheSavedWindowRectangle) {
    writeIni(validGlobal() + "[Stelvarn]\r\n-4\r\n-4\r\n400\r\n300\r\n");
    runMain();
    EXPECT_EQ(modMain::SavedWindowRect, (WindowRect{-4, -4, 400, 300}));
}

// The log switch is kept in the settings file, so without that file no log may appear. The start
// ends before the first step, and not even the toolbar is set up.
TEST_F(StartupTest, MissingSettingsFileNamesTheFullPathAndWritesNoLog) {
    EXPECT_TRUE(runMain());
    ASSERT_EQ(seams.messages.size(), 1u);
    EXPECT_EQ(seams.messages[0].text, QStringLiteral("Die Datei \r\n") +
                                          seams.file("VOZevada.ini") +
                                          QStringLiteral("\r\n wurde nicht gefunden."));
    EXPECT_EQ(seams.messages[0].icon, MsgIcon::Critical);
    EXPECT_EQ(seams.messages[0].caption, QStringLiteral("Stelvarn"));
    EXPECT_FALSE(QFileInfo::exists(seams.file("Stelvarn.txt")));
    EXPECT_EQ(modMain::IniFile, nullptr);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(seams.exitCode, modApp::ExitStartFailed);
}

// One way for a start to fail. The three flags steer the fake steps: connectOk is what the
// connection returns, withAbmass false removes that setting, and withThickness false keeps the
// setting but makes its value Null.
struct FailureCase {
    const char* name;
    QByteArray global; ///< %DB% stands for the existing catalogue file
    bool connectOk;
    bool withAbmass;
    bool withThickness;
    QStringList messages; ///< %DB% as above, %MISSING% for the missing file's message
};

// StartupTest is already a gtest fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class StartupFailure : public StartupTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(StartupFailure, ShowsItsMessagesThenEnds) {
    const FailureCase& c = GetParam();
    QByteArray global = c.global;
    global.replace("%DB%", seams.file("katalog.mdb").toUtf8());
    // %NODB% becomes the path of a file that is never created. The text %DB% does not occur inside
    // %NODB%, so the replacement above leaves it alone.
    global.replace("%NODB%", seams.file("fehlt.mdb").toUtf8());
    writeIni(global);
    connectOk = c.connectOk;
    if (!c.withAbmass) {
        settings.erase(QStringLiteral("Abmass"));
    }
    if (!c.withThickness) {
        // The lookup still succeeds here but delivers Null, which must count as not found just
        // like a missing entry.
        settings[QStringLiteral("Blechstärke")] = Variant::Null();
    }

    EXPECT_TRUE(runMain());
    QStringList expected;
    // Taken by value because the placeholder is replaced in the copy; the parameter itself is
    // const.
    for (QString m : c.messages) {
        m.replace(QStringLiteral("%MISSING%"), QStringLiteral("Die gesuchte Datei\r\n") +
                                                   seams.file("fehlt.mdb") +
                                                   QStringLiteral("\r\nexistiert nicht"));
        expected << m;
    }
    EXPECT_EQ(texts(), expected);
    EXPECT_FALSE(calls.contains(QStringLiteral("form")));
    // The process must be ended exactly once, even in the case that shows two messages.
    EXPECT_EQ(seams.exitCount, 1);
    EXPECT_EQ(seams.exitCode, modApp::ExitStartFailed) << "a failed start is no success";
    EXPECT_EQ(modMain::IniFile, nullptr) << "QuitApp releases the settings object";
}

// A missing MDB key and an empty one give the same message. A catalogue file that does not exist
// gives two: first the path that was looked for, then the general one. ConnectionFails leaves no
// reason behind, so its message has a single line.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartupFailure,
    ::testing::Values(
        FailureCase{"MdbMissing", "Info=T\r\n", true, true, true, {"Fehlender Datenbankname"}},
        FailureCase{
            "MdbEmpty", "MDB=\r\nInfo=T\r\n", true, true, true, {"Fehlender Datenbankname"}},
        FailureCase{"DatabaseFileMissing",
                    "MDB=%NODB%\r\nInfo=T\r\n",
                    true,
                    true,
                    true,
                    {"%MISSING%", "Datenbank nicht vorhanden"}},
        FailureCase{"InfoMissing",
                    "MDB=%DB%\r\n",
                    true,
                    true,
                    true,
                    {"Eintrag Info im Inifile überprüfen"}},
        FailureCase{"ConnectionFails",
                    "MDB=%DB%\r\nInfo=T\r\n",
                    false,
                    true,
                    true,
                    {"Datenbankverbindung gescheitert"}},
        FailureCase{"AbmassMissing",
                    "MDB=%DB%\r\nInfo=T\r\n",
                    true,
                    false,
                    true,
                    {"Wert für Abmass in Einstellungen nicht gefunden"}},
        FailureCase{"ThicknessNull",
                    "MDB=%DB%\r\nInfo=T\r\n",
                    true,
                    true,
                    false,
                    {"Wert für Blechstärke in Einstellungen nicht gefunden"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartupTest, ConnectionMessageKeepsItsFirstLineAndAddsTheEngineReason) {
    writeIni(validGlobal());
    // Starts from the steps of the fixture and replaces only the connection, so the other steps
    // still record their calls.
    modApp::StartupSteps steps = modApp::GetStartupSteps();
    // Connect stores the engine's description, CR LF and its source; an older
    // message does not survive.
    modApp::LastMessage = QStringLiteral("Älter");
    steps.CreateConnectionAndConnect = [](const QString&) {
        // The fake stores its reason only when LastMessage is empty. If Main did not clear "Älter"
        // before connecting, the old text would stay and the expected message would not come out.
        if (modApp::LastMessage.isEmpty()) {
            modApp::LastMessage = QStringLiteral("Die Datei '/k/x.mdb' ist leer.\r\nQuelle");
        }
        return false;
    };
    modApp::SetStartupSteps(steps);
    EXPECT_TRUE(runMain());
    // Of the stored text only the part before the first CR LF is shown, so "Quelle" is dropped.
    // The same two lines go to the message box and to the log.
    const QString expected =
        QStringLiteral("Datenbankverbindung gescheitert\r\nDie Datei '/k/x.mdb' ist leer.");
    EXPECT_EQ(texts(), QStringList{expected});
    EXPECT_EQ(seams.readFile("Stelvarn.txt"),
              "Stelvarn.exe gestartet: 07.03.26 09:05:03\r\n\r\n" + expected.toUtf8() + "\r\n");
}

// A null value and an empty one differ: the first leaves the key out of the file, the second
// writes the key with nothing after "=".
struct LogCase {
    const char* name;
    const char* value; ///< nullptr: no Log key at all
    bool logWritten;
};

class LogSwitch : public StartupTest, public ::testing::WithParamInterface<LogCase> {};

TEST_P(LogSwitch, DecidesWhetherTheLogIsWritten) {
    QByteArray global = "MDB=" + seams.file("katalog.mdb").toUtf8() + "\r\nInfo=T\r\n";
    if (GetParam().value) {
        global += QByteArray("Log=") + GetParam().value + "\r\n";
    }
    writeIni(global);
    runMain();
    EXPECT_EQ(QFileInfo::exists(seams.file("Stelvarn.txt")), GetParam().logWritten);
    // The flag is worded the other way round: it is true when no log is written.
    EXPECT_EQ(Profiler::LoggingOff, !GetParam().logWritten);
}

// Weiterarbeiten is read by the same rule as Log.
TEST_P(LogSwitch, DecidesWeiterarbeitenTheSameWay) {
    QByteArray global = "MDB=" + seams.file("katalog.mdb").toUtf8() + "\r\nInfo=T\r\n";
    if (GetParam().value) {
        global += QByteArray("Weiterarbeiten=") + GetParam().value + "\r\n";
    }
    writeIni(global);
    runMain();
    // Here logWritten serves as the expected truth value of the setting. The file has no Log key
    // in this test, so logging stays off whatever the row says.
    EXPECT_EQ(modMain::KeepWindowAfterDo, GetParam().logWritten);
    EXPECT_TRUE(Profiler::LoggingOff);
}

// True is a number other than 0, so -1 counts, or the word true in any case. A missing, empty or
// unknown value such as "ja" means false.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogSwitch,
    ::testing::Values(LogCase{"Missing", nullptr, false}, LogCase{"Empty", "", false},
                      LogCase{"NoTruthValue", "ja", false}, LogCase{"One", "1", true},
                      LogCase{"OtherNumber", "-1", true}, LogCase{"TrueAnyCase", "tRUE", true},
                      LogCase{"Zero", "0", false}, LogCase{"False", "FALSE", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartupTest, SecondCopySaysSoInOneLineAndEndsWithSuccess) {
    writeIni(validGlobal());
    // Stands in for a second running program, so no lock file is needed.
    Seams::SetRunningCopyCheck([] { return true; });
    QByteArray said;
    {
        StandardErrorCapture capture;
        EXPECT_TRUE(runMain());
        // The text must be fetched inside the braces, because the capture deletes its file when it
        // ends.
        said = capture.Text();
    }
    EXPECT_EQ(said, "Stelvarn läuft bereits.\n");
    EXPECT_EQ(seams.exitCode, 0);
    EXPECT_TRUE(seams.messages.empty());
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(seams.file("Stelvarn.txt")));
}

// The separator is added only when the folder does not already end in one; otherwise the root
// would give "//". How the start itself ends is not checked.
TEST_F(StartupTest, ProgramFolderAtTheRootGetsOneSeparator) {
    Seams::SetProgramFolder(QStringLiteral("/"));
    runMain();
    EXPECT_EQ(modMain::AppPath, QStringLiteral("/"));
    EXPECT_EQ(modMain::IniPath, QStringLiteral("/VOZevada.ini"));
}

// QuitApp shows LastMessage if there is one and ends the process in either case. With no message
// the exit code is 0.
TEST_F(StartupTest, QuitAppWithoutMessageEndsSilently) {
    EXPECT_THROW(modApp::QuitApp(), ProcessEnded);
    EXPECT_TRUE(seams.messages.empty());
    EXPECT_EQ(seams.exitCode, 0);
    modApp::LastMessage = QStringLiteral("Formelemente überprüfen");
    EXPECT_THROW(modApp::QuitApp(), ProcessEnded);
    ASSERT_EQ(seams.messages.size(), 1u);
    EXPECT_EQ(seams.messages[0].caption, QStringLiteral("Stelvarn"));
    EXPECT_EQ(seams.messages[0].icon, MsgIcon::Critical);
}

TEST(RunningCopy, ALivingOwnerBlocksACrashedOneDoesNot) {
    QTemporaryDir dir;
    const QString lockPath = dir.filePath(QStringLiteral("stelvarn.lock"));

    // Another copy: a lock file owned by a living process.
    QProcess other;
    other.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(other.waitForStarted());
    QFile lock(lockPath);
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    // The lock names its owner in three lines: process id, program name and host name. All three
    // fit the sleep process just started on this machine, so the owner counts as alive.
    lock.write(QByteArray::number(other.processId()) + "\nsleep\n" +
               QSysInfo::machineHostName().toUtf8() + "\n");
    // Closing writes the buffered lines to disk; before that the check could meet an empty lock
    // file.
    lock.close();
    EXPECT_TRUE(Seams::AnotherCopyRunningAt(lockPath));

    // The owner crashed: its lock is left behind but no longer counts.
    other.kill();
    // A killed child keeps its process id until its parent has waited for it. Without this line
    // the owner could still look alive.
    other.waitForFinished();
    EXPECT_FALSE(Seams::AnotherCopyRunningAt(lockPath));
    // The call before took over the dead owner's lock. Asking again must not mistake this
    // process's own lock for another copy.
    EXPECT_FALSE(Seams::AnotherCopyRunningAt(lockPath)) << "the lock is ours now";
    Seams::ReleaseRunningCopyLocks();
    EXPECT_FALSE(QFileInfo::exists(lockPath));
}

/// Sets or removes an environment variable for the lifetime of the object.
class EnvScope {
public:
    // A null pointer removes the variable, while a pointer to an empty array sets it to an empty
    // value. The old state is read in the initialiser list, before the change. Only the pointer to
    // the name is kept, so the name must outlive the object; string literals do.
    EnvScope(const char* name, const QByteArray* value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        if (value) {
            qputenv(name, *value);
        } else {
            qunsetenv(name);
        }
    }
    // A variable that was unset before is removed again and not left behind empty. Nested scopes
    // for one name unwind in reverse order, each bringing back the value it found.
    ~EnvScope() {
        if (had_) {
            qputenv(name_, old_);
        } else {
            qunsetenv(name_);
        }
    }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

TEST(RunningCopy, TheLockFollowsThePrivateSessionFolderElseTheUserId) {
    const uid_t uid = ::getuid();
    QTemporaryDir runtime; // created for the owner alone
    ASSERT_TRUE(runtime.isValid());
    const QByteArray session = QFile::encodeName(runtime.path());
    const QByteArray otherUser = "jemand";
    {
        EnvScope xdgScope("XDG_RUNTIME_DIR", &session);
        // A foreign user name is set on purpose: the path must depend on the numeric id alone, not
        // on USER.
        EnvScope userScope("USER", &otherUser);
        EXPECT_EQ(Seams::RunningCopyLockPath(uid),
                  runtime.filePath(QStringLiteral("stelvarn.lock")));
    }

    // Holds to the end of the test. The scopes below set the variable on top of it and fall back
    // to unset.
    EnvScope noSession("XDG_RUNTIME_DIR", nullptr);
    const QString byUser = Seams::RunningCopyLockPath(uid);
    EXPECT_TRUE(byUser.contains(QString::number(uid))) << byUser.toStdString();
    EXPECT_NE(Seams::RunningCopyLockPath(uid + 1), byUser);

    // A session folder that is not the user's private one is passed over.
    const QString open = runtime.filePath(QStringLiteral("offen"));
    ASSERT_TRUE(QDir().mkdir(open));
    // The owner keeps full access, but others may read and enter, so the folder is no longer
    // private.
    ASSERT_TRUE(QFile::setPermissions(open, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                QFile::ReadOther | QFile::ExeOther));
    const QString link = runtime.filePath(QStringLiteral("verweis"));
    // The link leads to the very folder accepted above, so it is refused for being a link and not
    // for its target.
    ASSERT_TRUE(QFile::link(runtime.path(), link));
    const QByteArray openPath = QFile::encodeName(open);
    const QByteArray linkPath = QFile::encodeName(link);
    const QByteArray relative = "laufzeit";
    const QByteArray empty = "";
    // Each of these must give the same path as no session folder at all: one open to others, a
    // link, a relative path and an empty value.
    for (const QByteArray* xdg : {&openPath, &linkPath, &relative, &empty}) {
        EnvScope xdgScope("XDG_RUNTIME_DIR", xdg);
        EnvScope userScope("USER", &otherUser);
        EXPECT_EQ(Seams::RunningCopyLockPath(uid), byUser) << xdg->toStdString();
    }
    const QByteArray session2 = QFile::encodeName(runtime.path());
    // The folder is valid again here, so only the differing user id can keep it from being used.
    EnvScope xdgScope("XDG_RUNTIME_DIR", &session2);
    EXPECT_NE(Seams::RunningCopyLockPath(uid + 1),
              runtime.filePath(QStringLiteral("stelvarn.lock")))
        << "another user's id never takes this user's folder";
}

TEST(RunningCopy, OnlyAPrivateFolderOfTheUserTakesTheLock) {
    const uid_t uid = ::getuid();
    QTemporaryDir dir;
    const QString fresh = dir.filePath(QStringLiteral("neu"));
    ASSERT_TRUE(Seams::PrepareLockFolder(fresh, uid));
    // In Qt's permission flags the mask 0x0077 covers the group (0x0070) and others (0x0007). Zero
    // means that neither has any right.
    EXPECT_EQ(QFileInfo(fresh).permissions() & 0x0077, 0) << "created for the owner alone";
    EXPECT_TRUE(Seams::PrepareLockFolder(fresh, uid)) << "an existing private folder";

    // The folder is the one just accepted for uid; only the id asked for has changed.
    EXPECT_FALSE(Seams::PrepareLockFolder(fresh, uid + 1)) << "owned by another user";
    const QString link = dir.filePath(QStringLiteral("verweis"));
    ASSERT_TRUE(QFile::link(fresh, link));
    EXPECT_FALSE(Seams::PrepareLockFolder(link, uid)) << "a link";
    const QString open = dir.filePath(QStringLiteral("offen"));
    ASSERT_TRUE(QDir().mkdir(open));
    ASSERT_TRUE(QFile::setPermissions(open, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                QFile::ReadOther | QFile::ExeOther));
    EXPECT_FALSE(Seams::PrepareLockFolder(open, uid)) << "open to others";
    const QString file = dir.filePath(QStringLiteral("datei"));
    // Just creates an empty file, so that something other than a folder stands at the path.
    QFile(file).open(QIODevice::WriteOnly);
    EXPECT_FALSE(Seams::PrepareLockFolder(file, uid)) << "a file";
}

TEST(RunningCopy, TheLockIsGivenUpWhenTheProgramEnds) {
    QTemporaryDir dir;
    const QString lockPath = dir.filePath(QStringLiteral("stelvarn.lock"));
    QProcess holder;
    // The macro holds the path of a helper program, which gets the lock path as its only argument
    // and reports "gesperrt" on its standard output.
    holder.start(QStringLiteral(STELVARN_LOCKHOLDER), {lockPath});
    ASSERT_TRUE(holder.waitForFinished(10000));
    EXPECT_EQ(holder.readAllStandardOutput(), QByteArray("gesperrt\n"));
    EXPECT_EQ(holder.exitCode(), 0);
    // An owner that ends normally must remove its lock itself, unlike the killed process above,
    // whose file stayed until the next check took it over.
    EXPECT_FALSE(QFileInfo::exists(lockPath)) << "left behind by the ended program";
}

} // namespace
