// Tests of the help viewer behind the help seams: the compiled help file
// opens in one window with its contents tree and first page, pictures and
// links resolve inside the file, the tree leads to pages, a second open
// reuses the window, CloseAllHelp and the reset of the shared state close
// every window, and a missing or broken file opens nothing.
#include "ui/HelpWindow.h"

#include "app/Seams.h"
#include "app/SharedState.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/RecordedQtSeams.h"

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QTest>
#include <QTextDocument>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const QString kHelpFile = QStringLiteral(STELVARN_HELP_FILE);

class HelpWindowTest : public ::testing::Test {
protected:
    void SetUp() override { windowtest::InstallQtSeamsRecordingMessages(seams); }
    void TearDown() override {
        HelpWindow::CloseAllHelp();
        flushDeletes();
    }

    static void flushDeletes() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static HelpWindow* onlyWindow() {
        const auto windows = HelpWindow::OpenWindows();
        EXPECT_EQ(windows.size(), 1);
        return windows.size() == 1 ? windows.front() : nullptr;
    }
    static QTreeWidget* tree(HelpWindow* w) {
        return w->findChild<QTreeWidget*>(QStringLiteral("tvwInhalt"));
    }
    static ChmBrowser* page(HelpWindow* w) {
        return w->findChild<ChmBrowser*>(QStringLiteral("txtSeite"));
    }

    testsupport::SeamRecorder seams;
};

TEST_F(HelpWindowTest, OpensTheHelpFileWithContentsAndFirstPage) {
    Seams::OpenHelp(kHelpFile);

    HelpWindow* w = onlyWindow();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Stelvarn Hilfe"));
    ASSERT_TRUE(tree(w) && page(w));
    ASSERT_EQ(tree(w)->topLevelItemCount(), 3);
    EXPECT_EQ(tree(w)->topLevelItem(0)->text(0), QStringLiteral("Überblick"));
    EXPECT_EQ(tree(w)->topLevelItem(0)->childCount(), 4);
    EXPECT_EQ(w->CurrentTopic(), QStringLiteral("/index.htm"));
    EXPECT_TRUE(
        page(w)->document()->toPlainText().contains(QStringLiteral("Wofür das Fenster da ist")));

    // The page's picture and style sheet come from the help file.
    QImage picture;
    EXPECT_TRUE(picture.loadFromData(
        page(w)
            ->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("bilder/fenster.png")))
            .toByteArray()));
    EXPECT_TRUE(
        page(w)
            ->loadResource(QTextDocument::StyleSheetResource, QUrl(QStringLiteral("hilfe.css")))
            .toString()
            .contains(QStringLiteral("font-family")));
    // Nothing outside the file is loaded.
    EXPECT_FALSE(
        page(w)
            ->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("file:///etc/passwd")))
            .isValid());
    EXPECT_TRUE(seams.messages.empty());
}

TEST_F(HelpWindowTest, TreeAndLinksLeadToPagesOfTheFile) {
    Seams::OpenHelp(kHelpFile);
    HelpWindow* w = onlyWindow();
    ASSERT_TRUE(w);
    QTreeWidget* contents = tree(w);

    // A click on "Meldungen" > "Beim Start".
    QTreeWidgetItem* start = contents->topLevelItem(2)->child(1);
    contents->expandAll();
    contents->scrollToItem(start);
    QTest::mouseClick(contents->viewport(), Qt::LeftButton, {},
                      contents->visualItemRect(start).center());
    EXPECT_EQ(w->CurrentTopic(), QStringLiteral("/meldungen.htm"));
    EXPECT_EQ(page(w)->source().fragment(), QStringLiteral("start"));
    EXPECT_TRUE(
        page(w)->document()->toPlainText().contains(QStringLiteral("Fehlender Datenbankname")));
    // The entry chosen stays chosen, not the page's first entry.
    EXPECT_EQ(contents->currentItem(), start);

    // The first link of the overview page, reached with the keyboard, is a
    // relative link inside the file; the tree follows the page.
    w->ShowTopic(QStringLiteral("/index.htm"));
    page(w)->setFocus();
    QTest::keyClick(page(w), Qt::Key_Tab);
    QTest::keyClick(page(w), Qt::Key_Return);
    EXPECT_EQ(w->CurrentTopic(), QStringLiteral("/blech.htm"));
    ASSERT_TRUE(contents->currentItem());
    EXPECT_EQ(contents->currentItem()->text(0), QStringLiteral("Biegeeinstellung"));
}

TEST_F(HelpWindowTest, ASecondOpenReusesTheWindowAndCloseAllClosesEveryWindow) {
    Seams::OpenHelp(kHelpFile);
    HelpWindow* first = onlyWindow();
    ASSERT_TRUE(first);
    first->ShowTopic(QStringLiteral("/befehle.htm"));

    Seams::OpenHelp(kHelpFile);
    EXPECT_EQ(onlyWindow(), first);
    EXPECT_EQ(first->CurrentTopic(), QStringLiteral("/index.htm"));

    // A copy under another name is another help file with its own window.
    const QString copy = seams.file(QStringLiteral("Kopie.chm"));
    ASSERT_TRUE(QFile::copy(kHelpFile, copy));
    Seams::OpenHelp(copy);
    EXPECT_EQ(HelpWindow::OpenWindows().size(), 2);

    Seams::CloseAllHelp();
    flushDeletes();
    EXPECT_TRUE(HelpWindow::OpenWindows().isEmpty());
    const QWidgetList windows = QApplication::topLevelWidgets();
    EXPECT_TRUE(std::none_of(windows.begin(), windows.end(), [](QWidget* w) {
        return w->objectName() == QLatin1String("HelpWindow");
    }));

    // Nothing open: closing again does nothing.
    Seams::CloseAllHelp();
}

TEST_F(HelpWindowTest, TheResetOfTheSharedStateClosesEveryHelpWindow) {
    Seams::OpenHelp(kHelpFile);
    QPointer<HelpWindow> window = onlyWindow();
    ASSERT_TRUE(window);

    ResetSharedState();

    EXPECT_TRUE(HelpWindow::OpenWindows().isEmpty());
    flushDeletes();
    EXPECT_TRUE(window.isNull());
}

TEST_F(HelpWindowTest, OpensBesideTheWindowItWasAskedFromNotUnderIt) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget tool(nullptr, Qt::Tool);
    tool.setGeometry(area.left(), area.top(), area.width() / 4, area.height() / 2);
    tool.show();
    Seams::OpenHelp(kHelpFile);
    HelpWindow* help = onlyWindow();
    ASSERT_TRUE(help);
    EXPECT_FALSE(help->frameGeometry().intersects(tool.frameGeometry()))
        << help->frameGeometry().x() << "," << help->frameGeometry().width();
    EXPECT_TRUE(area.contains(help->frameGeometry()))
        << help->frameGeometry().x() << " " << help->frameGeometry().y() << " "
        << help->frameGeometry().width() << "x" << help->frameGeometry().height() << " in "
        << area.width() << "x" << area.height();
}

TEST_F(HelpWindowTest, AMissingOrBrokenFileOpensNothing) {
    seams.writeFile(QStringLiteral("Stelvarn.chm"), QByteArray("keine Hilfedatei"));
    Seams::OpenHelp(seams.file(QStringLiteral("fehlt.chm")));
    Seams::OpenHelp(seams.file(QStringLiteral("Stelvarn.chm")));
    EXPECT_TRUE(HelpWindow::OpenWindows().isEmpty());
    EXPECT_TRUE(seams.messages.empty());
}

} // namespace
