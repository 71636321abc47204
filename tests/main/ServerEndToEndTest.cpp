// The main job on a catalogue kept on a PostgreSQL server: the demo catalogue
// exported into a private server, the tool's real start-up with MDB set to
// the server's URI and DbPassword in the settings file, the CAD host on a
// private session bus, and "do" written through the host as on the Jet file.
// Then the same start with the server stopped: from the cache, with the note
// on the status bar, and without a cache the start-up's message.
#include "tests/main/EndToEndFixture.h"

#include "app/Profiler.h"
#include "app/SharedState.h"
#include "app/modApp.h"
#include "app/modMain.h"
#include "catalogue/engine/CatalogueCache.h"
#include "catalogue/engine/Database.h"
#include "main/wiring/ProgramWiring.h"
#include "tests/support/PrivateServer.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/WindowControls.h"
#include "tools/katalog/ServerExport.h"
#include "ui/frmMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using testsupport::PrivateServer;

namespace {

using endtoend::DocumentOf;
using endtoend::ValuesOf;

class ServerEndToEnd : public endtoend::EndToEndTest {
protected:
    static void SetUpTestSuite() {
        server_ = new PrivateServer();
        if (!server_->Start(&why_) ||
            !server_->Execute(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE demo"))
                 .isEmpty()) {
            return;
        }
        const auto source =
            engine::Database::Open(QStringLiteral("demo/katalog.mdb"), std::nullopt);
        source->WaitForCacheImage();
        katalog::ExportToServer(*source, server_->Uri(QStringLiteral("demo")),
                                QString::fromLatin1(PrivateServer::Password));
        exported_ = true;
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override {
        EndToEndTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        if (!exported_) {
            GTEST_SKIP() << why_.toStdString();
        }
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache_.path()));
        seams.writeFile(QStringLiteral("VOZevada.ini"),
                        "[Global]\r\nMDB=" + server_->Uri(QStringLiteral("demo")).toUtf8() +
                            "\r\nInfo=EINSTELLUNGEN\r\nLog=True\r\nDbPassword=" +
                            PrivateServer::Password + "\r\n");
    }
    void TearDown() override {
        EndToEndTest::TearDown();
        qunsetenv("XDG_CACHE_HOME");
        if (server_ != nullptr && !server_->Running()) {
            server_->Resume();
        }
    }

    static PrivateServer* server_;
    static QString why_;
    static bool exported_;
    QTemporaryDir cache_;
};

PrivateServer* ServerEndToEnd::server_ = nullptr;
QString ServerEndToEnd::why_;
bool ServerEndToEnd::exported_ = false;

TEST_F(ServerEndToEnd, DoOnAPartWritesTheServersRecordThroughTheHost) {
    // The password this time in the URI itself.
    seams.writeFile(QStringLiteral("VOZevada.ini"),
                    QStringLiteral("[Global]\r\nMDB=postgresql://%1:%2@/demo?host=%3\r\n"
                                   "Info=EINSTELLUNGEN\r\nLog=True\r\n")
                        .arg(QLatin1String(PrivateServer::User),
                             QLatin1String(PrivateServer::Password), server_->Folder())
                        .toUtf8());
    startHost(QStringLiteral("Rohr.par:1"));
    ASSERT_TRUE(startTool()) << modApp::LastMessage.toStdString();
    EXPECT_EQ(status(2), QString());
    doWritesRecord105();
    // The run log names the server without the password.
    const QByteArray log = seams.readFile(QFileInfo(Profiler::LogFilePath()).fileName());
    EXPECT_TRUE(log.contains("Datenbankverbindung mit postgresql://stelvarn@/demo")) << log.data();
    EXPECT_FALSE(log.contains(PrivateServer::Password));
}

TEST_F(ServerEndToEnd, AStoppedServerStartsFromTheCacheWithANoteAndDoStillWorks) {
    // An earlier start filled the cache.
    engine::Database::Open(server_->Uri(QStringLiteral("demo")),
                           QString::fromLatin1(PrivateServer::Password))
        ->WaitForCacheImage();
    server_->Stop();
    startHost(QStringLiteral("Rohr.par:1"));
    ASSERT_TRUE(startTool()) << modApp::LastMessage.toStdString();
    static const QRegularExpression note(
        QStringLiteral("^Katalog vom \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d – Server nicht "
                       "erreichbar$"));
    EXPECT_TRUE(note.match(status(2)).hasMatch()) << status(2).toStdString();
    doWritesRecord105();
}

TEST_F(ServerEndToEnd, AStoppedServerWithoutACacheEndsTheStartWithTheReason) {
    server_->Stop();
    EXPECT_TRUE(ends([this] {
        modApp::SetStartupSteps(ProgramWiring::StartupSteps(forms));
        modMain::Main();
    }));
    ASSERT_EQ(seams.messages.size(), 1U);
    const QStringList lines = seams.messages.front().text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "Datenbankverbindung gescheitert");
    EXPECT_TRUE(
        lines[1].startsWith(QStringLiteral("Der Datenbankserver 'postgresql://stelvarn@/demo")))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("nicht erreichbar")));
    EXPECT_FALSE(seams.messages.front().text.contains(QLatin1String(PrivateServer::Password)));
}

} // namespace
