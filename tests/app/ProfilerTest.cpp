// The run log: exact bytes of a run, the buffer rules, and that a log that is
// off touches nothing.
#include "app/Profiler.h"
#include "app/SharedState.h"
#include "tests/support/TestSupport.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

class ProfilerTest : public ::testing::Test {
protected:
    // The closing slash is needed because AppPath is put directly in front of the file name.
    void SetUp() override { modMain::AppPath = seams.folder() + QLatin1Char('/'); }
    QByteArray log() const { return seams.readFile(QStringLiteral("Stelvarn.txt")); }
    testsupport::SeamRecorder seams;
};

// LogAppend only collects; a LogFlush with empty text writes what was collected and empties the
// buffer. The second flush therefore adds just its own two entries, each ended by CR LF.
TEST_F(ProfilerTest, ARunWritesStartLineEmptyLineAndEntries) {
    Profiler::LogStart();
    Profiler::LogAppend(QStringLiteral("Datenbankverbindung mit /k/katalog.mdb hergestellt."));
    Profiler::LogFlush(QString());
    Profiler::LogAppend(QStringLiteral("ROHR fixiert."));
    Profiler::LogAppend(QStringLiteral("zweite Zeile"));
    Profiler::LogFlush(QString());
    EXPECT_EQ(log(), QByteArray("Stelvarn.exe gestartet: 07.03.26 09:05:03\r\n\r\n"
                                "Datenbankverbindung mit /k/katalog.mdb hergestellt.\r\n"
                                "ROHR fixiert.\r\nzweite Zeile\r\n"));
    EXPECT_TRUE(Profiler::LogBuffer.isEmpty());
    EXPECT_EQ(Profiler::StartTime, seams.now);
}

// LogStart replaces the file, so the text of the first run is gone. The date shows day, month and
// a two-digit year.
TEST_F(ProfilerTest, EachRunStartsTheFileAfresh) {
    Profiler::LogStart();
    Profiler::LogFlush(QStringLiteral("erster Lauf"));
    seams.now = QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58));
    Profiler::LogStart();
    EXPECT_EQ(log(), QByteArray("Stelvarn.exe gestartet: 31.12.26 23:59:58\r\n\r\n"));
}

// A text given to LogFlush takes the place of the buffer: "verworfen" never reaches the file, yet
// the buffer is emptied.
TEST_F(ProfilerTest, FlushRules) {
    Profiler::LogFlush(QString());
    EXPECT_EQ(log(), QByteArray("\r\n")) << "empty text, empty buffer: one empty line";
    Profiler::LogAppend(QStringLiteral("verworfen"));
    Profiler::LogFlush(QStringLiteral("ersetzt"));
    EXPECT_EQ(log(), QByteArray("\r\nersetzt\r\n"));
    EXPECT_TRUE(Profiler::LogBuffer.isEmpty());
}

TEST_F(ProfilerTest, LogOffCreatesNothing) {
    Profiler::LoggingOff = true;
    Profiler::LogStart();
    Profiler::LogAppend(QStringLiteral("x"));
    Profiler::LogFlush(QString());
    EXPECT_FALSE(QFileInfo::exists(seams.file(QStringLiteral("Stelvarn.txt"))));
    EXPECT_TRUE(Profiler::LogBuffer.isEmpty());

    // A log left by an earlier run must survive as well, so LogStart may not truncate the file
    // while logging is off.
    seams.writeFile(QStringLiteral("Stelvarn.txt"), "alt\r\n");
    Profiler::LogStart();
    Profiler::LogFlush(QStringLiteral("neu"));
    EXPECT_EQ(log(), QByteArray("alt\r\n"));
}

TEST_F(ProfilerTest, AnUnwritableLogDoesNotStopTheProgram) {
    // This folder does not exist, so the file cannot be opened. The buffer must be emptied all the
    // same, or it would grow with each entry.
    modMain::AppPath = seams.folder() + QStringLiteral("/fehlt/");
    Profiler::LogStart();
    Profiler::LogAppend(QStringLiteral("x"));
    Profiler::LogFlush(QString());
    EXPECT_TRUE(Profiler::LogBuffer.isEmpty());
}

} // namespace
