// The main window driven offscreen through the real start-up: what the user
// sees at start, the toolbar commands, the end through the CAD application,
// the pop-up menu and the next selection in an assembly.
#include "app/INIcls.h"
#include "app/SharedState.h"
#include "app/modApp.h"
#include "app/modMain.h"
#include "seservices/automation/DispIds.h"
#include "seservices/standin/Faults.h"
#include "tests/ui/WindowFixture.h"
#include "ui/DimfrmMain.h"
#include "ui/Twips.h"

#include <QApplication>
#include <QFocusEvent>
#include <QJsonArray>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QTest>

#include <sqlite3.h>

namespace windowtest {
namespace {

// One row of the start-up table. The name becomes the last part of the test's name, so it must be
// unique and hold only letters, digits and underscores, as GoogleTest demands. The three flags say
// which groups of controls the user finds on the shown window.
struct StartCase {
    const char* name;
    const char* active; ///< null: no CAD application runs
    // UTF-8, decoded before the comparison because of the umlauts; an empty text means the status
    // bar must be empty, not that it goes unchecked.
    const char* status;
    bool choices; ///< the choice controls are shown
    bool lengthBox;
    bool bendList;
};

// Joins the window fixture with the table's rows; everything it does is inherited.
class StartupWindowTest : public WindowTest, public ::testing::WithParamInterface<StartCase> {};

// Start has to succeed in each case, even without a CAD application. That matters for the flags:
// isVisible is false for any child of a hidden window, so a "false" in the table tells something
// only because the window itself is shown.
TEST_P(StartupWindowTest, ShowsTheWindowWithTheStatusTheUserSees) {
    const StartCase& c = GetParam();
    ASSERT_TRUE(Start(c.active));
    EXPECT_EQ(status(), QString::fromUtf8(c.status));
    EXPECT_EQ(form().windowTitle(), QStringLiteral(" Stelvarn"));
    EXPECT_TRUE(form().windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(form().windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(List1()->isVisible(), c.choices);
    EXPECT_EQ(chkShowAll()->isVisible(), c.choices);
    EXPECT_EQ(txtBemerkungen()->isVisible(), c.choices);
    EXPECT_EQ(txtLänge()->isVisible(), c.lengthBox);
    EXPECT_EQ(cmbBiegewerte()->isVisible(), c.bendList);
    EXPECT_TRUE(seams.messages.empty());
    EXPECT_TRUE(modApp::LastMessage.isEmpty());
}

// The last two rows expect the same window: an assembly with nothing selected and no CAD
// application at all both lead to the bare form with the request to select a part. The length box
// belongs to the part and the bend list to the sheet metal, never both at once in these cases.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartupWindowTest,
    ::testing::Values(StartCase{"Part", "Rohr.par", "", true, true, false},
                      StartCase{"SheetMetal", "Blech.psm", "", true, false, true},
                      StartCase{"AssemblyWithoutSelection", "Baugruppe.asm",
                                "Blech oder Bibliotheksteil auswählen", false, false, false},
                      StartCase{"NoCadApplication", nullptr, "Blech oder Bibliotheksteil auswählen",
                                false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

class frmMainTest : public WindowTest {};

TEST_F(frmMainTest, AStockTypeThatCannotBeLoadedEndsTheStartWithAFailureStatus) {
    // A sheet-metal part needs the bend table; without rows its type
    // definition cannot be loaded.
    sqlite3* db = nullptr;
    // sqlite3_open creates a missing file, so its success alone doesn't show that the test
    // catalogue was found; the DELETE does, as it fails when the table is missing.
    ASSERT_EQ(sqlite3_open(seams.file(QStringLiteral("katalog.sqlite")).toUtf8().constData(), &db),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "DELETE FROM BIEGEWERTE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Closed before the start, so that the program opens the catalogue with the change in place
    // and no second connection held by the test.
    sqlite3_close(db);
    EXPECT_FALSE(Start("Blech.psm"));
    ASSERT_EQ(seams.messages.size(), 1u);
    EXPECT_EQ(seams.messages[0].text, QStringLiteral("Tabelle Biegewerte überprüfen"));
    // Start returned false because the process was ended; the exit code tells this failed start
    // from an ordinary end.
    EXPECT_EQ(seams.exitCode, modApp::ExitStartFailed);
}

// The drop-down levels are preset from the default record, but the list stays unselected (-1): the
// user has to choose the dimensions before "do" accepts the part.
TEST_F(frmMainTest, ANewPartShowsTheDefaultRecordAndItsLengthInMillimetres) {
    ASSERT_TRUE(Start("Rohr.par"));
    EXPECT_EQ(cmbAW(0)->Text(), QStringLiteral("DIN EN 10220"));
    EXPECT_EQ(cmbAW(1)->Text(), QStringLiteral("P235TR1"));
    EXPECT_EQ(List1()->ListIndex(), -1) << "a new part has no stored record";
    // The box shows millimetres with a decimal comma, while the document keeps metres: 0.0125 m
    // reads "12,5".
    EXPECT_EQ(txtLänge()->text(), QStringLiteral("12,5"));
    EXPECT_EQ(lblLänge()->text(), QStringLiteral("Länge"));
    EXPECT_EQ(lblAW(0)->text(), QStringLiteral("Norm"));
    EXPECT_EQ(lblList()->text(), QStringLiteral("Abmessung"));
}

// Neither the part's record 5 nor the default 999 exists. This is reported once in a box and once
// on the status bar, which names the catalogue file to check, and the start still goes on to the
// shown window.
TEST_F(frmMainTest, StoredAndDefaultRecordBothMissingLeaveTheWindowOpenWithEmptyLevels) {
    ASSERT_TRUE(Start("Leer.par"));
    ASSERT_EQ(seams.messages.size(), 1u);
    EXPECT_TRUE(seams.messages[0].text.startsWith(
        QStringLiteral("Der gesuchte Datensatz wurde nicht gefunden!")));
    EXPECT_EQ(cmbAW(0)->ListCount(), 0);
    EXPECT_EQ(List1()->ListCount(), 0);
    EXPECT_EQ(status(), QStringLiteral("Eintragung ID in Stelvarn_Einstellungen in ") +
                            seams.file(QStringLiteral("katalog.sqlite")) +
                            QStringLiteral(" überprüfen"));
    // Nothing may stay pending here, or the same trouble would come up again in a box when the CAD
    // application is left.
    EXPECT_TRUE(modApp::LastMessage.isEmpty());
}

TEST_F(frmMainTest, TheToolbarHasItsThreeButtonsWithPicturesAndTooltips) {
    ASSERT_TRUE(Start("RohrAlt.par"));
    const QList<QAction*> actions = tlbAction()->actions();
    ASSERT_EQ(actions.size(), 3);
    // In the order of the toolbar. The list of actions counts from 0, the button indexes given to
    // clickToolbar from 1: "do" is 1, "help" 2 and "exit" 3.
    const char* const keys[] = {"do", "help", "exit"};
    const char* const tips[] = {"Dimensionen und Eigenschaften schreiben", "Hilfe", "Beenden"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(actions[i]->objectName(), QLatin1String(keys[i]));
        // Followed by the command's key (below).
        EXPECT_TRUE(actions[i]->toolTip().startsWith(QString::fromUtf8(tips[i])))
            << actions[i]->toolTip().toStdString();
        EXPECT_FALSE(actions[i]->icon().isNull());
        EXPECT_TRUE(actions[i]->text().isEmpty() || actions[i]->iconText() == actions[i]->text());
    }
    EXPECT_EQ(tlbAction()->orientation(), Qt::Vertical);
    EXPECT_FALSE(form().windowIcon().isNull());
    // The tick that keeps the toolbar's tooltips above the window runs twice
    // a second while the window lives, and stops with its unload.
    EXPECT_TRUE(Timer1()->isActive());
    EXPECT_EQ(Timer1()->interval(), 500);
    form().Unload();
    // The form can still be asked after Unload because the fixture's forms own it; unloading ends
    // its work, not the object.
    EXPECT_FALSE(Timer1()->isActive());
}

TEST_F(frmMainTest, DoOnAPartWritesItEndsWithoutABoxAndSavesTheRectangle) {
    ASSERT_TRUE(Start("RohrAlt.par"));
    // The level is chosen before the list entry, since the list's rows depend on the levels: index
    // 0 means "33,7 x 2,0" only under "1.4301".
    cmbAW(1)->SetListIndex(cmbAW(1)->findText(QStringLiteral("1.4301"), Qt::MatchExactly));
    List1()->SetListIndex(0);
    ASSERT_EQ(List1()->Text(), QStringLiteral("33,7 x 2,0"));
    txtLänge()->setText(QStringLiteral("750"));
    // Taken before the button is pressed, as the command hides the window and saves its rectangle
    // on the way out.
    const QRect outer = form().frameGeometry();

    EXPECT_TRUE(Ends([this] { pressToolbarEnding(1); }));
    EXPECT_TRUE(seams.messages.empty());
    EXPECT_FALSE(form().isVisible());
    EXPECT_EQ(form().Controller(), nullptr);

    // The written part, as the stand-in saves its session.
    const QJsonObject saved = savedSession();
    // Stays empty when the document isn't found; the variables then read as 0.0 and the
    // comparisons below fail.
    QJsonObject part;
    for (const QJsonValue& doc : saved.value(QStringLiteral("documents")).toArray()) {
        if (doc.toObject().value(QStringLiteral("name")).toString() ==
            QLatin1String("RohrAlt.par")) {
            part = doc.toObject();
        }
    }
    QMap<QString, double> values;
    for (const QJsonValue& v : part.value(QStringLiteral("variables")).toArray()) {
        values[v.toObject().value(QStringLiteral("name")).toString()] =
            v.toObject().value(QStringLiteral("value")).toDouble();
    }
    // Dimension variables hold the catalogue's figures, in metres as the length.
    EXPECT_DOUBLE_EQ(values.value(QStringLiteral("Durchmesser")), 0.0337);
    // The entry "33,7 x 2,0" is in millimetres, so the variables hold 0.0337 and 0.002; the typed
    // 750 becomes 0.75 in the same way.
    EXPECT_DOUBLE_EQ(values.value(QStringLiteral("Wanddicke")), 0.002);
    EXPECT_DOUBLE_EQ(values.value(QStringLiteral("Länge")), 0.75);
    EXPECT_EQ(modApp::ChosenItemId, 105);

    INIcls ini;
    const QString rect =
        ini.GetSection(seams.file(QStringLiteral("VOZevada.ini")), QStringLiteral("Stelvarn"));
    // The section comes back as entries separated by NUL characters: x, y, width, height. Skipping
    // empty parts drops the one after a closing NUL.
    EXPECT_EQ(rect.split(QChar(u'\0'), Qt::SkipEmptyParts),
              QStringList({QString::number(outer.x()), QString::number(outer.y()),
                           QString::number(outer.width()), QString::number(outer.height())}));
}

TEST_F(frmMainTest, DoWithAFailingPropertyWriteKeepsTheWindowAndTheMessage) {
    ASSERT_TRUE(Start("RohrAlt.par"));
    List1()->SetListIndex(0);
    // The CAD application refuses the new value and then the way round it.
    const QString werkstoff = QStringLiteral("doc:RohrAlt.par/Properties(Custom)/Item(Werkstoff)");
    standin::Faults::Arm(werkstoff, seid::Property::Value, {.on = standin::FaultOn::Put});
    // Both ways must fail. With the first fault alone the value could still get into the part by
    // the second way, and the command would succeed.
    standin::Faults::Arm(werkstoff, seid::Property::Delete, {.times = standin::Faults::Always});
    EXPECT_FALSE(Ends([this] { clickToolbar(1); }));
    EXPECT_TRUE(form().isVisible());
    EXPECT_EQ(modApp::LastMessage, QStringLiteral("Fehler beim Schreiben von Werkstoff"));
    EXPECT_EQ(status(), modApp::LastMessage);
    // After a failed write the controller stays attached, so the user can go on with the window; a
    // completed "do" releases it.
    EXPECT_NE(form().Controller(), nullptr);
}

TEST_F(frmMainTest, DoWritesASheetMetalPartSelectedAfterAPart) {
    ASSERT_TRUE(Start("Baugruppe.asm"));
    const auto assembly = document(QStringLiteral("Baugruppe.asm"));
    // The tube leaves its two dimensions behind; the sheet's row has none.
    assembly->Select({assembly->ReferenceTo(QStringLiteral("RohrAlt.par:1"))}, true);
    // No "do" in between: the sheet is chosen while the window still holds what the tube filled
    // in, which must not be written to the sheet.
    assembly->Select({assembly->ReferenceTo(QStringLiteral("Blech.psm:1"))}, true);
    ASSERT_TRUE(modApp::IsSheetMetalMode);
    ASSERT_EQ(List1()->Text(), QStringLiteral("blank"));
    EXPECT_TRUE(Ends([this] { pressToolbarEnding(1); })) << status().toStdString();
    EXPECT_EQ(modApp::ChosenItemId, 403);
}

TEST_F(frmMainTest, DoWithoutAListSelectionShowsTheMessageAndClearsIt) {
    ASSERT_TRUE(Start("Rohr.par"));
    // A new part starts with no list entry selected, so "do" stops before writing. The hint is
    // only shown, not left pending, unlike the message of a failed write.
    EXPECT_FALSE(Ends([this] { clickToolbar(1); }));
    EXPECT_EQ(status(), QStringLiteral("Listenfeld auswählen"));
    EXPECT_TRUE(modApp::LastMessage.isEmpty());
}

TEST_F(frmMainTest, ExitEndsWithoutABoxEvenWithAMessageAndSavesTheRectangle) {
    ASSERT_TRUE(Start("RohrAlt.par"));
    // Planted by hand. "Exit" drops a pending message, whereas leaving the CAD application shows
    // it in a box.
    modApp::LastMessage = QStringLiteral("Fehler beim Schreiben von Werkstoff");
    EXPECT_TRUE(Ends([this] { pressToolbarEnding(3); }));
    EXPECT_TRUE(seams.messages.empty());
    EXPECT_FALSE(form().isVisible());
    INIcls ini;
    EXPECT_FALSE(
        ini.GetSection(seams.file(QStringLiteral("VOZevada.ini")), QStringLiteral("Stelvarn"))
            .isEmpty());
}

TEST_F(frmMainTest, AnOtherButtonIndexDoesNothing) {
    ASSERT_TRUE(Start("RohrAlt.par"));
    // No button has that index: only the handler can be given one.
    EXPECT_FALSE(Ends([this] { form().tlbAction_ButtonClick(4); }));
    EXPECT_TRUE(form().isVisible());
}

TEST_F(frmMainTest, LeavingTheCadApplicationEndsShowingTheMessageLeft) {
    ASSERT_TRUE(Start("RohrAlt.par"));
    modApp::LastMessage = QStringLiteral("Formelemente überprüfen");
    // Making another document active counts as leaving the one the window was started for, and
    // ends the program.
    EXPECT_TRUE(Ends([this] { session->app()->Activate(document(QStringLiteral("Blech.psm"))); }));
    ASSERT_EQ(seams.messages.size(), 1u);
    EXPECT_EQ(seams.messages[0].text, QStringLiteral("Formelemente überprüfen"));
    EXPECT_FALSE(form().isVisible());
    EXPECT_EQ(form().Controller(), nullptr);
}

TEST_F(frmMainTest, AnAssemblySelectionChangeRefillsTheWindow) {
    ASSERT_TRUE(Start("Baugruppe.asm"));
    const auto assembly = document(QStringLiteral("Baugruppe.asm"));
    // The window takes its content from the selected occurrence: record 102 gives "42,4 x 2,6",
    // and the length of 1.2 m reads "1200".
    assembly->Select({assembly->ReferenceTo(QStringLiteral("RohrAlt.par:1"))}, true);
    EXPECT_TRUE(List1()->isVisible());
    EXPECT_EQ(List1()->Text(), QStringLiteral("42,4 x 2,6"));
    EXPECT_EQ(txtLänge()->text(), QStringLiteral("1200"));
    EXPECT_EQ(status(), QString());

    assembly->Select({}, true);
    EXPECT_FALSE(List1()->isVisible());
    // The wording differs from the start's, which says "auswählen"; the comparison is exact, so
    // the two texts can't be exchanged.
    EXPECT_EQ(status(), QStringLiteral("Blech oder Bibliotheksteil wählen"));

    // The request to select a part is on the status bar, not pending as a
    // message: another active document ends the program without a box.
    EXPECT_TRUE(Ends([this] { session->app()->Activate(document(QStringLiteral("Blech.psm"))); }));
    // The streamed text is evaluated only when the check fails, that is, when there is a first
    // message to read.
    EXPECT_TRUE(seams.messages.empty()) << seams.messages.front().text.toStdString();
}

TEST_F(frmMainTest, WeiterarbeitenKeepsTheWindowAfterDoInAnAssemblyAndEmptiesTheSelection) {
    ASSERT_TRUE(Start("Baugruppe.asm", "Weiterarbeiten=True\r\n"));
    const auto assembly = document(QStringLiteral("Baugruppe.asm"));
    assembly->Select({assembly->ReferenceTo(QStringLiteral("RohrAlt.par:1"))}, true);
    ASSERT_TRUE(List1()->isVisible());

    EXPECT_FALSE(Ends([this] { clickToolbar(1); }));
    EXPECT_TRUE(form().isVisible());
    EXPECT_EQ(
        automation::Get(standin::Session::Resolve(QStringLiteral("doc:Baugruppe.asm/SelectSet")),
                        seid::SelectSet::Count)
            .toLong(),
        0);
    EXPECT_FALSE(modApp::IsPartMode);
    EXPECT_FALSE(List1()->isVisible());
    // The list must be emptied as well as hidden, so that no entry of the written part is left for
    // the next selection.
    EXPECT_EQ(List1()->ListCount(), 0);
    EXPECT_EQ(status(), QStringLiteral("Blech oder Bibliotheksteil auswählen"));
    EXPECT_TRUE(modApp::LastMessage.isEmpty());
    EXPECT_EQ(modApp::ChosenItemId, 102) << "the part was written";
}

TEST_F(frmMainTest, WithoutWeiterarbeitenDoInAnAssemblyEnds) {
    ASSERT_TRUE(Start("Baugruppe.asm", "Weiterarbeiten=False\r\n"));
    const auto assembly = document(QStringLiteral("Baugruppe.asm"));
    assembly->Select({assembly->ReferenceTo(QStringLiteral("RohrAlt.par:1"))}, true);
    EXPECT_TRUE(Ends([this] { pressToolbarEnding(1); }));
}

TEST_F(frmMainTest, ARightClickOnTheBareSurfaceShowsTheMenuOnAControlNone) {
    ASSERT_TRUE(Start("RohrAlt.par"));
    ASSERT_FALSE(mnuPopup()->actions().isEmpty());
    EXPECT_EQ(mnuPopup()->actions().front(), mnuAddIcon());
    EXPECT_EQ(mnuAddIcon()->text(), QStringLiteral("Installieren"));

    for (QWidget* control :
         std::initializer_list<QWidget*>{Frame1(0), List1(), cmbAW(0), lblAW(0)}) {
        // Near the corner, inside the control, whatever its size; without a position the click
        // would go to the centre.
        QTest::mouseClick(control, Qt::RightButton, {}, QPoint(3, 3));
        EXPECT_FALSE(mnuPopup()->isVisible()) << control->objectName().toStdString();
    }
    // Below the remarks box and above the status bar nothing covers the form.
    const QPoint bare = barePoint();
    // The clicks below are sent to the form itself, whatever lies at that point; this makes sure
    // that a user's click there would reach the form too.
    ASSERT_EQ(form().childAt(bare), nullptr);
    QTest::mouseClick(&form(), Qt::LeftButton, {}, bare);
    EXPECT_FALSE(mnuPopup()->isVisible());
    QTest::mouseClick(&form(), Qt::RightButton, {}, bare);
    EXPECT_TRUE(mnuPopup()->isVisible());
    mnuPopup()->hide();
}

TEST_F(frmMainTest, TheLengthBoxSelectsItsWholeTextOnFocus) {
    ASSERT_TRUE(Start("RohrAlt.par"));
    QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
    // Sent straight to the box, so the test doesn't depend on the window being active.
    QApplication::sendEvent(txtLänge(), &focus);
    EXPECT_EQ(txtLänge()->selectedText(), QStringLiteral("1200"));
}

// --- Keyboard -------------------------------------------------------------------

class frmMainKeyboardTest : public frmMainTest {
protected:
    /// Starts on `active` with the window active, as the user finds it.
    bool startActive(const char* active) {
        if (!Start(active)) {
            return false;
        }
        // QApplication::focusWidget is null while no window of the program is active, so the focus
        // checks and the keys sent to the focused control need this wait.
        form().activateWindow();
        return QTest::qWaitForWindowActive(&form());
    }
};

TEST_F(frmMainKeyboardTest, TheFirstLevelHasTheFocusAtStart) {
    ASSERT_TRUE(startActive("RohrAlt.par"));
    EXPECT_EQ(QApplication::focusWidget(), cmbAW(0));
}

TEST_F(frmMainKeyboardTest, WithOneLevelTheListHasTheFocusAtStart) {
    ASSERT_TRUE(startActive("Sonder.par"));
    // With a single level there is no drop-down to choose from first; the list itself is that
    // level and takes the focus.
    EXPECT_EQ(QApplication::focusWidget(), List1());
}

TEST_F(frmMainKeyboardTest, TheRemarksCanBeReadAndCopiedButNotChangedAndTabLeavesThem) {
    ASSERT_TRUE(startActive("RohrAlt.par"));
    const QString remark = QStringLiteral("Mindestmenge 6 m");
    txtBemerkungen()->setPlainText(remark);
    txtBemerkungen()->setFocus();
    QTest::keyClicks(txtBemerkungen(), QStringLiteral("xy"));
    // setPlainText works on a read-only box; only typing is refused, so the text must be the one
    // set above.
    EXPECT_EQ(txtBemerkungen()->toPlainText(), remark);
    QTest::keyClick(txtBemerkungen(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(txtBemerkungen()->textCursor().selectedText(), remark);
    EXPECT_TRUE(txtBemerkungen()->textInteractionFlags() & Qt::TextSelectableByMouse);
    // Tab must move the focus on and not be taken as a character, or keyboard users would be stuck
    // in the box.
    QTest::keyClick(txtBemerkungen(), Qt::Key_Tab);
    EXPECT_EQ(txtBemerkungen()->toPlainText(), remark);
    EXPECT_NE(QApplication::focusWidget(), txtBemerkungen());
}

TEST_F(frmMainKeyboardTest, TheCommandsHaveTheirKeysShownInTheTooltips) {
    ASSERT_TRUE(startActive("RohrAlt.par"));
    const QList<QAction*> actions = tlbAction()->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_TRUE(actions[0]->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Return)));
    // Qt tells the main Return key from the keypad's Enter, so the command needs a shortcut for
    // each.
    EXPECT_TRUE(actions[0]->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Enter)));
    EXPECT_EQ(actions[1]->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(actions[2]->shortcut(), QKeySequence(Qt::Key_Escape));
    // The first line of "do"'s tooltip; the preview's table follows it.
    EXPECT_TRUE(actions[0]->toolTip().startsWith(
        QStringLiteral("Dimensionen und Eigenschaften schreiben (Strg+Eingabe)")))
        << actions[0]->toolTip().toStdString();
    EXPECT_EQ(actions[1]->toolTip(), QStringLiteral("Hilfe (F1)"));
    EXPECT_EQ(actions[2]->toolTip(), QStringLiteral("Beenden (Esc)"));
    // The table of the buttons keeps its texts.
    EXPECT_EQ(modApp::ToolbarButtons(1).Tooltip,
              QStringLiteral("Dimensionen und Eigenschaften schreiben"));
}

TEST_F(frmMainKeyboardTest, TheCommandKeysPressTheirButtons) {
    ASSERT_TRUE(startActive("RohrAlt.par"));
    // F1 without the help file says so.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    EXPECT_EQ(status(), QStringLiteral("Hilfedatei ") + seams.file(QStringLiteral("Stelvarn.chm")) +
                            QStringLiteral(" nicht gefunden"));

    // "do" and "exit" end the program, which the buttons' own tests show;
    // here the keys only press the buttons, from any control of the window.
    const QList<QAction*> actions = tlbAction()->actions();
    QSignalSpy doPressed(actions[0], &QAction::triggered);
    QSignalSpy exitPressed(actions[2], &QAction::triggered);
    // Blocks only what the toolbar itself emits: the actions still send "triggered" to the spies,
    // but the toolbar doesn't pass the press on to the command. It comes after the F1 check, which
    // needs its command to run.
    const QSignalBlocker noCommand(tlbAction());
    QTest::keyClick(txtLänge(), Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(List1(), Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    // One press from the length box and one from the list, so neither control keeps the key for
    // itself.
    EXPECT_EQ(doPressed.count(), 2);
    QTest::keyClick(cmbAW(0), Qt::Key_Escape);
    EXPECT_EQ(exitPressed.count(), 1);
    EXPECT_TRUE(form().isVisible());
}

TEST_F(frmMainTest, TheWindowOpensAtTheSavedRectangle) {
    // Start-up is split here: Prepare writes the ini file, the rectangle is then added to it, and
    // only then does Main read it.
    Prepare("RohrAlt.par");
    const QChar nul(u'\0');
    // The same layout the saving test reads back: x 40, y 60, width 300, height 320, each closed
    // by a NUL. The result is compared with the outer frame, which is also what gets saved.
    INIcls().SetArr(seams.file(QStringLiteral("VOZevada.ini")), QStringLiteral("Stelvarn"),
                    QStringLiteral("40") + nul + QStringLiteral("60") + nul +
                        QStringLiteral("300") + nul + QStringLiteral("320") + nul);
    ASSERT_FALSE(Ends([] { modMain::Main(); }));
    EXPECT_EQ(form().frameGeometry(), QRect(40, 60, 300, 320));
}

} // namespace
} // namespace windowtest
