// The drift check's window: its menu entry only while an assembly is the
// active document, the list of the parts that need attention with the
// matching ones only counted, and the CSV file for a German spreadsheet.
#include "ui/frmAbgleich.h"
#include "tests/ui/WindowFixture.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace windowtest {
namespace {

class frmAbgleichTest : public WindowTest {
protected:
    QAction* abgleichEntry() const {
        return form().findChild<QAction*>(QStringLiteral("mnuAbgleich"));
    }

    /// Runs the check from the menu and waits for its end.
    ui::frmAbgleich& runCheck() {
        openPopupMenu();
        abgleichEntry()->trigger();
        mnuPopup()->hide();
        ui::frmAbgleich* window = form().findChild<ui::frmAbgleich*>(QStringLiteral("frmAbgleich"));
        EXPECT_NE(window, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([window] { return !window->Busy(); }));
        return *window;
    }

    /// Top-level rows of the list: part, what.
    static QStringList rows(const ui::frmAbgleich& window) {
        QStringList result;
        for (int i = 0; i < window.lstAbgleich->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = window.lstAbgleich->topLevelItem(i);
            result << row->text(0) + QStringLiteral(" | ") + row->text(1);
        }
        return result;
    }
};

TEST_F(frmAbgleichTest, TheMenuOffersTheCheckOnlyForAnAssembly) {
    ASSERT_TRUE(Start("RohrAlt.par"));
    ASSERT_NO_FATAL_FAILURE(openPopupMenu());
    ASSERT_NE(abgleichEntry(), nullptr);
    EXPECT_FALSE(abgleichEntry()->isVisible());
    mnuPopup()->hide();
    forms.Release();

    ASSERT_TRUE(Start("Baugruppe.asm"));
    ASSERT_NO_FATAL_FAILURE(openPopupMenu());
    EXPECT_TRUE(abgleichEntry()->isVisible());
    EXPECT_EQ(abgleichEntry()->text(), QStringLiteral("Abgleich…"));
    // Beside "Installieren", in the same menu.
    EXPECT_TRUE(mnuPopup()->actions().contains(form().findChild<QAction*>("mnuAddIcon")));
    mnuPopup()->hide();
}

TEST_F(frmAbgleichTest, ListsThePartsWhoseRecordIsGoneOrWithdrawn) {
    ASSERT_TRUE(Start("Baugruppe.asm"));
    const ui::frmAbgleich& window = runCheck();
    const QStringList listed = rows(window);
    EXPECT_TRUE(listed.contains(QStringLiteral("RohrA.par | nicht mehr freigegeben")))
        << listed.join(u'\n').toStdString();
    EXPECT_TRUE(listed.contains(QStringLiteral("RohrX.par | nicht mehr freigegeben")));
    EXPECT_TRUE(listed.contains(QStringLiteral("Leer.par | Datensatz nicht mehr im Katalog")));
    // The new part carries no record: neither listed nor compared.
    for (const QString& row : listed) {
        EXPECT_FALSE(row.startsWith(QStringLiteral("Rohr.par "))) << row.toStdString();
    }
    EXPECT_TRUE(window.lblAbgleich->text().contains(QStringLiteral("1 ohne Bibliotheksdaten")))
        << window.lblAbgleich->text().toStdString();
    EXPECT_TRUE(window.lblAbgleich->text().startsWith(QStringLiteral("9 von 9 Teilen gelesen")));
}

TEST_F(frmAbgleichTest, SavesTheListAsCsvForAGermanSpreadsheet) {
    ASSERT_TRUE(Start("Baugruppe.asm"));
    ui::frmAbgleich& window = runCheck();
    const QString path = seams.file(QStringLiteral("Abgleich.csv"));
    window.SetFileChooser([&path](const QString& suggestion) {
        EXPECT_EQ(suggestion, QStringLiteral("Abgleich.csv"));
        return path;
    });
    QTest::mouseClick(window.cmdSpeichern, Qt::LeftButton);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << "no byte-order mark";
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.front(), QStringLiteral("Teil;Vorkommen;Was;Alt;Neu"));
    EXPECT_TRUE(
        lines.contains(QStringLiteral("Leer.par;Leer.par:1;Datensatz nicht mehr im Katalog;;")))
        << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.back(), QString()) << "the last row ends with CR LF";
}

} // namespace
} // namespace windowtest
