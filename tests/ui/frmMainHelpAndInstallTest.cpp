// The window's help and installation commands driven offscreen: the toolbar's
// "help" opens the help file of the program folder in the help window and
// the unload closes it; "Installieren" writes the button's bitmap into the
// program folder and leaves one button on the bar "VOLX", also when run twice.
#include "app/SharedState.h"
#include "seservices/modAddIcon.h"
#include "tests/ui/RecordedQtSeams.h"
#include "tests/ui/WindowFixture.h"
#include "ui/DimfrmMain.h"
#include "ui/HelpWindow.h"
#include "ui/frmImage.h"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace windowtest {
namespace {

const QString kHelpFile = QStringLiteral(STELVARN_HELP_FILE);

class frmMainHelpAndInstallTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        InstallQtSeamsRecordingMessages(seams);
    }
    void TearDown() override {
        HelpWindow::CloseAllHelp();
        flushDeletes();
        WindowTest::TearDown();
    }

    static void flushDeletes() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    size_t volxControls() const {
        const auto part = session->app()->EnvironmentList()->Find(QStringLiteral("Part"));
        const auto bar = part ? part->Bars()->Find(QStringLiteral("VOLX")) : nullptr;
        return bar ? bar->ControlList()->items.size() : 0;
    }
};

TEST_F(frmMainHelpAndInstallTest, HelpOpensTheHelpWindowAndTheUnloadClosesIt) {
    ASSERT_TRUE(Start("RohrAlt.par"));

    // No help file in the program folder: nothing opens, the status bar says why.
    clickToolbar(2);
    EXPECT_TRUE(HelpWindow::OpenWindows().isEmpty());
    EXPECT_EQ(status(), QStringLiteral("Hilfedatei ") + seams.file(QStringLiteral("Stelvarn.chm")) +
                            QStringLiteral(" nicht gefunden"));
    EXPECT_TRUE(seams.messages.empty());
    DimfrmMain::ShowStatus(form(), QString(), 1);

    ASSERT_TRUE(QFile::copy(kHelpFile, seams.file(QStringLiteral("Stelvarn.chm"))));
    clickToolbar(2);
    ASSERT_EQ(HelpWindow::OpenWindows().size(), 1);
    HelpWindow* help = HelpWindow::OpenWindows().front();
    EXPECT_EQ(help->FilePath(), seams.file(QStringLiteral("Stelvarn.chm")));
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->CurrentTopic(), QStringLiteral("/index.htm"));
    // The tool window stays as it was.
    EXPECT_TRUE(form().isVisible());
    EXPECT_EQ(status(), QString());

    form().Unload();
    flushDeletes();
    EXPECT_TRUE(HelpWindow::OpenWindows().isEmpty());
    EXPECT_TRUE(seams.messages.empty());
}

TEST_F(frmMainHelpAndInstallTest, ADamagedHelpFileIsNamedOnTheStatusBar) {
    ASSERT_TRUE(Start("RohrAlt.par"));
    // The one that made chmlib loop without end: the reader's limit ends it.
    ASSERT_TRUE(QFile::copy(QStringLiteral("tests/ui/regression/hilfe-kapitel-zeigt-auf-sich.chm"),
                            seams.file(QStringLiteral("Stelvarn.chm"))));
    clickToolbar(2);
    EXPECT_TRUE(HelpWindow::OpenWindows().isEmpty());
    EXPECT_EQ(status(), QStringLiteral("Hilfedatei ") + seams.file(QStringLiteral("Stelvarn.chm")) +
                            QStringLiteral(" ist beschädigt"));
    EXPECT_TRUE(seams.messages.empty());
}

TEST_F(frmMainHelpAndInstallTest, ClosingAHelpWindowOrAMessageBoxLeavesTheProgramRunning) {
    ASSERT_TRUE(QFile::copy(kHelpFile, seams.file(QStringLiteral("Stelvarn.chm"))));
    ASSERT_TRUE(Start("RohrAlt.par"));
    clickToolbar(2);
    ASSERT_EQ(HelpWindow::OpenWindows().size(), 1);
    HelpWindow* help = HelpWindow::OpenWindows().front();
    QMessageBox box(QMessageBox::Information, QStringLiteral("Stelvarn"),
                    QStringLiteral("Hinweis"));

    // The user closes the help window and then a box while the program runs;
    // only the program's own ending may end its event loop.
    QTimer::singleShot(0, help, [help] { help->close(); });
    QTimer::singleShot(50, &box, [&box] { box.show(); });
    QTimer::singleShot(100, &box, [&box] { box.close(); });
    QTimer::singleShot(400, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(QApplication::exec(), 7);
    EXPECT_TRUE(form().isVisible());
}

TEST_F(frmMainHelpAndInstallTest, ExitClosesTheHelpWindowToo) {
    ASSERT_TRUE(QFile::copy(kHelpFile, seams.file(QStringLiteral("Stelvarn.chm"))));
    ASSERT_TRUE(Start("RohrAlt.par"));
    clickToolbar(2);
    ASSERT_EQ(HelpWindow::OpenWindows().size(), 1);

    EXPECT_TRUE(Ends([this] { pressToolbarEnding(3); }));
    flushDeletes();
    EXPECT_TRUE(HelpWindow::OpenWindows().isEmpty());
}

TEST_F(frmMainHelpAndInstallTest, InstallierenTwiceWritesTheBitmapAndLeavesOneButton) {
    ASSERT_TRUE(Start("RohrAlt.par"));
    const QString bitmap = seams.file(QStringLiteral("Stelvarn.bmp"));

    clickPopupMenuEntry(mnuAddIcon());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    ASSERT_EQ(volxControls(), 1u);
    ASSERT_TRUE(QFile::exists(bitmap));
    clickPopupMenuEntry(mnuAddIcon());
    EXPECT_EQ(volxControls(), 1u);

    const auto button = session->app()
                            ->EnvironmentList()
                            ->Find(QStringLiteral("Part"))
                            ->Bars()
                            ->Find(QStringLiteral("VOLX"))
                            ->ControlList()
                            ->items.front();
    // The program file by its own name; here the program is the test's.
    EXPECT_EQ(button->MacroText(),
              seams.folder() + QLatin1Char('/') +
                  QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    EXPECT_EQ(button->Picture(), bitmap);
    EXPECT_EQ(button->SecondText(), QStringLiteral("Formelement-Bibliothek"));

    // The bitmap is picture 24 ("akt") of the image list, its white turned
    // into the frame colour of the desktop palette.
    QImageReader reader(bitmap);
    EXPECT_EQ(reader.format(), QByteArray("bmp"));
    const QImage written = reader.read();
    const QImage akt = form().Images().Imldefault.Picture(24);
    ASSERT_FALSE(akt.isNull());
    ASSERT_EQ(written.size(), akt.size());
    const QRgb frame = QGuiApplication::palette().color(QPalette::Active, QPalette::Window).rgb();
    int framePixels = 0;
    for (int x = 0; x < written.width(); ++x) {
        for (int y = 0; y < written.height(); ++y) {
            EXPECT_NE(written.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
            framePixels += written.pixel(x, y) == frame ? 1 : 0;
        }
    }
    EXPECT_GT(framePixels, 0);
    EXPECT_LT(framePixels, written.width() * written.height());
    EXPECT_TRUE(seams.messages.empty());
    EXPECT_EQ(status(), QString());
}

} // namespace
} // namespace windowtest
