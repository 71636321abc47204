// Replacing files on a full disk and after a killed save: the old file stays
// whole, the caller hears of the failure, leftovers go.
#include "app/AtomicFile.h"
#include "app/INIcls.h"
#include "app/Profiler.h"
#include "app/SharedState.h"
#include "app/modMain.h"
#include "tests/support/DiskFaults.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using testsupport::FullDisk;
using testsupport::FullDiskKind;

const QByteArray kSettings = QByteArrayLiteral("[Global]\r\n"
                                               "MDB=/daten/katalog.mdb\r\n"
                                               "Info=EINSTELLUNGEN\r\n"
                                               "DbPassword=stahl\r\n"
                                               "\r\n"
                                               "[Stelvarn]\r\n"
                                               "120\r\n"
                                               "80\r\n"
                                               "5000\r\n"
                                               "6000\r\n");

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<fehlt>");
}

void writeTo(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

class AtomicFileOnFullDisk : public ::testing::TestWithParam<FullDiskKind> {
protected:
    void SetUp() override {
        if (!disk.unavailable().isEmpty()) {
            GTEST_SKIP() << disk.unavailable().toStdString();
        }
    }
    testsupport::SeamRecorder seams;
    FullDisk disk{GetParam()};
};

TEST_P(AtomicFileOnFullDisk, AFailedWriteKeepsTheOldFileAndSaysSo) {
    const QString path = disk.file("daten.json");
    writeTo(path, "alt\n");
    const QStringList before = filesIn(disk.folder());
    disk.Fill();
    QString error;
    // Small enough to sit in the file's buffer until the end, as the
    // settings file does.
    const bool written = AtomicFile::Write(path, QByteArray(200, 'n'), &error);
    disk.Free();

    EXPECT_FALSE(written);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(contentOf(path), QByteArray("alt\n"));
    EXPECT_EQ(filesIn(disk.folder()), before) << "no temporary file stays behind";
    // With room again the same write succeeds.
    EXPECT_TRUE(AtomicFile::Write(path, QByteArray("neu\n")));
    EXPECT_EQ(contentOf(path), QByteArray("neu\n"));
}

TEST_P(AtomicFileOnFullDisk, TheWindowRectangleIsNotSavedAndTheLogSaysWhy) {
    const QString ini = disk.file("VOZevada.ini");
    writeTo(ini, kSettings);
    // The program folder (and its run log) lies elsewhere; the settings file
    // on the full disk.
    modMain::AppPath = seams.folder() + "/";
    modMain::IniPath = ini;
    modMain::IniFile = std::make_shared<INIcls>();
    Profiler::LoggingOff = false;
    disk.Fill();
    const bool saved = modMain::SaveWindowRect(-4, -4, 396, 296);
    disk.Free();

    EXPECT_FALSE(saved);
    EXPECT_EQ(contentOf(ini), kSettings);
    if (GetParam() == FullDiskKind::FileSizeLimit) {
        return; // the limit holds for the run log too
    }
    const QByteArray log = seams.readFile("Stelvarn.txt");
    EXPECT_TRUE(log.startsWith("Fensterposition nicht gespeichert: " + ini.toUtf8() + ": "))
        << log.constData();
}

INSTANTIATE_TEST_SUITE_P(Kinds, AtomicFileOnFullDisk,
                         ::testing::Values(FullDiskKind::Tmpfs, FullDiskKind::FileSizeLimit),
                         [](const auto& info) {
                             return info.param == FullDiskKind::Tmpfs ? "Tmpfs" : "FileSizeLimit";
                         });

TEST(AtomicFile, ASaveRemovesTheTemporaryFilesOfKilledSaves) {
    testsupport::SeamRecorder seams;
    const QString path = seams.file("VOZevada.ini");
    seams.writeFile("VOZevada.ini", kSettings);
    seams.writeFile("VOZevada.ini.QwErTy", kSettings.left(20)); // a killed save
    seams.writeFile("VOZevada.ini.backup", kSettings);          // the user's own copy
    seams.writeFile("andere.ini.QwErTy", "x");                  // not this file's
    EXPECT_TRUE(AtomicFile::Write(path, QByteArray("[Global]\n")));
    EXPECT_EQ(filesIn(seams.folder()),
              (QStringList{"VOZevada.ini", "VOZevada.ini.backup", "andere.ini.QwErTy"}));
    EXPECT_EQ(seams.readFile("VOZevada.ini"), QByteArray("[Global]\n"));
}

} // namespace
