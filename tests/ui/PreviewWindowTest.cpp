// The preview of "do" in the window: the table in the "do" button's tooltip
// and in the window of "Vorschau…", following the choices, the length and
// the target, writing nothing, and "?" for a value that cannot be read.
#include "seservices/standin/Faults.h"
#include "tests/ui/WindowFixture.h"
#include "ui/frmVorschau.h"

#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

using windowtest::FindControl;
using windowtest::WindowTest;

namespace {

class PreviewWindowTest : public WindowTest {
protected:
    QAction* doAction() const { return FindControl<QAction>(*tlbAction(), QStringLiteral("do")); }
    QString tooltip() const { return doAction()->toolTip(); }
    /// Lets the window's asked-for preview run; true when the tooltip then
    /// holds `text`.
    bool tooltipShows(const QString& text) const {
        return QTest::qWaitFor([&] { return tooltip().contains(text); }, 2000);
    }
    /// The row of the entry named `name` in `html`, from its name cell on.
    static QString rowOf(const QString& html, const QString& name) {
        const qsizetype at = html.indexOf(QStringLiteral(">") + name + QStringLiteral("<"));
        if (at < 0) {
            return QString();
        }
        const qsizetype start = html.lastIndexOf(QStringLiteral("<tr>"), at);
        return html.mid(start, html.indexOf(QStringLiteral("</tr>"), at) - start);
    }
};

TEST_F(PreviewWindowTest, TheTooltipShowsThePlanFollowsTheChoicesAndWritesNothing) {
    ASSERT_TRUE(Start("RohrAlt.par"));
    ASSERT_TRUE(tooltipShows(QStringLiteral("<table"))) << tooltip().toStdString();
    EXPECT_TRUE(tooltip().startsWith(
        QStringLiteral("Dimensionen und Eigenschaften schreiben (Strg+Eingabe)<br>")));
    // The stored record is chosen: the length stays and is dimmed.
    const QString length = rowOf(tooltip(), QStringLiteral("Länge"));
    EXPECT_TRUE(length.contains(QStringLiteral("1200 mm"))) << length.toStdString();
    EXPECT_TRUE(length.contains(QStringLiteral("#8c8c8c"))) << length.toStdString();
    const QJsonObject before = savedSession();

    choose(*List1(), QStringLiteral("48,3 x 2,9"));
    ASSERT_TRUE(tooltipShows(QStringLiteral("48,3 mm"))) << tooltip().toStdString();
    const QString diameter = rowOf(tooltip(), QStringLiteral("Durchmesser"));
    EXPECT_TRUE(diameter.contains(QStringLiteral("<b>Durchmesser</b>"))) << diameter.toStdString();
    EXPECT_FALSE(diameter.contains(QStringLiteral("#8c8c8c"))) << diameter.toStdString();

    txtLänge()->selectAll();
    QTest::keyClicks(txtLänge(), QStringLiteral("750"));
    ASSERT_TRUE(tooltipShows(QStringLiteral("750 mm"))) << tooltip().toStdString();
    txtLänge()->setText(QStringLiteral("zwölf"));
    EXPECT_TRUE(tooltipShows(QStringLiteral("Keine Vorschau: Ungültige Eingabe für Länge")));
    // The button shows the same text as its command.
    EXPECT_EQ(FindControl<QToolButton>(*tlbAction(), QStringLiteral("tlbAction_do"))->toolTip(),
              tooltip());
    EXPECT_EQ(savedSession(), before);
}

TEST_F(PreviewWindowTest, AValueThatCannotBeReadShowsAQuestionMark) {
    ASSERT_TRUE(Start("RohrAlt.par"));
    ASSERT_TRUE(tooltipShows(QStringLiteral("<table")));
    standin::Faults::Arm(
        document(QStringLiteral("RohrAlt.par"))->Vars()->Find(QStringLiteral("Durchmesser")),
        "Value", {.times = standin::Faults::Always, .on = standin::FaultOn::Read});
    choose(*List1(), QStringLiteral("48,3 x 2,9"));
    ASSERT_TRUE(tooltipShows(QStringLiteral("48,3 mm")));
    const QString diameter = rowOf(tooltip(), QStringLiteral("Durchmesser"));
    EXPECT_TRUE(diameter.contains(QStringLiteral(">?<"))) << diameter.toStdString();
    // The other values are read all the same.
    EXPECT_TRUE(rowOf(tooltip(), QStringLiteral("Länge")).contains(QStringLiteral("1200 mm")));
}

TEST_F(PreviewWindowTest, TheTooltipFollowsTheTargetSelectedInTheAssembly) {
    ASSERT_TRUE(Start("Baugruppe.asm"));
    ASSERT_TRUE(tooltipShows(QStringLiteral("Keine Vorschau: Blech oder Bibliotheksteil wählen")))
        << tooltip().toStdString();
    const auto assembly = document(QStringLiteral("Baugruppe.asm"));
    assembly->Select({assembly->ReferenceTo(QStringLiteral("RohrAlt.par:1"))}, true);
    ASSERT_TRUE(tooltipShows(QStringLiteral("<table"))) << tooltip().toStdString();
    EXPECT_TRUE(rowOf(tooltip(), QStringLiteral("Länge")).contains(QStringLiteral("1200 mm")));
    // A sheet: its bend values and the table "Blechwerte" instead of dimensions.
    assembly->Select({assembly->ReferenceTo(QStringLiteral("Blech.psm:1"))}, true);
    ASSERT_TRUE(tooltipShows(QStringLiteral("Blechwerte/BlechID"))) << tooltip().toStdString();
    EXPECT_FALSE(tooltip().contains(QStringLiteral(">Länge<")));
    assembly->Select({}, true);
    EXPECT_TRUE(tooltipShows(QStringLiteral("Keine Vorschau: Blech oder Bibliotheksteil wählen")));
}

TEST_F(PreviewWindowTest, VorschauOpensAWindowThatFollowsAndClosesWithTheToolWindow) {
    ASSERT_TRUE(Start("RohrAlt.par"));
    QAction* entry = FindControl<QAction>(*mnuPopup(), QStringLiteral("mnuVorschau"));
    EXPECT_EQ(entry->text(), QStringLiteral("Vorschau…"));
    EXPECT_EQ(form().PreviewWindow(), nullptr);
    entry->trigger();
    ui::frmVorschau* preview = form().PreviewWindow();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("Vorschau"));
    auto* text = FindControl<QTextBrowser>(*preview, QStringLiteral("txtVorschau"));
    EXPECT_TRUE(text->toPlainText().contains(QStringLiteral("Durchmesser")));
    // The same table as the tooltip, without the button's line.
    EXPECT_TRUE(tooltip().endsWith(preview->Table()));

    choose(*List1(), QStringLiteral("60,3 x 2,9"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return text->toPlainText().contains(QStringLiteral("60,3 mm")); }, 2000))
        << text->toPlainText().toStdString();

    EXPECT_TRUE(Ends([this] { pressToolbarEnding(3); }));
    EXPECT_FALSE(preview->isVisible());
}

} // namespace
