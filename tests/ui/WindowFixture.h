// Fixture of the window tests: the real start-up (Main, InitApp with the
// catalogue's real steps) in a temporary program folder with the test
// catalogue, a stand-in CAD session, and the real forms created by the load
// step. Tests drive the window offscreen through its controls.
//
// The session's documents (catalogue records in brackets):
//   Rohr.par      ROHR, new: markers on its dimensions, not fixed (default 101)
//   RohrAlt.par   ROHR, linked, released record 102
//   RohrA.par     ROHR, linked, unreleased record 107 (status "A")
//   RohrX.par     ROHR, linked, record 109 that is never offered (status "X")
//   Flach.par     FLACH, record 205 (numeric levels 40 and 12.5)
//   Traeger.par   TRÄGER, five levels, record 502
//   Sonder.par    SONDER, one level, record 602
//   Leer.par      LEER, record 5; the type has no rows, its default 999 is missing
//   Blech.psm     sheet metal with "Blechwerte" (record 403, bend 5)
//   Baugruppe.asm places every part above; nothing selected
#pragma once

#include "main/wiring/ProgramWiring.h"
#include "seservices/standin/Session.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/WindowControls.h"
#include "ui/frmMain.h"

#include <QComboBox>

#include <gtest/gtest.h>

#include <memory>

namespace windowtest {

/// A stand-in session's document: a linked part `name` of stock type `type`
/// carrying record `id`, with a variable per dimension name, the length
/// dimension "Länge" (1.2 m) and the custom property "Werkstoff".
QString LinkedPartDocument(const char* name, const char* type, int id, const QStringList& dims);

class WindowTest : public ::testing::Test, public WindowControls {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Writes VOZevada.ini (catalogue, settings table, `extra` lines of
    /// section Global) and, when `active` is not null, starts the session
    /// with that document active (empty: none active).
    void Prepare(const char* active, const QByteArray& extra = QByteArray());
    /// Runs the program's start-up up to the shown window; false when it
    /// ended the process instead.
    bool Start(const char* active, const QByteArray& extra = QByteArray());
    /// Runs `action`; true when it ended the process.
    template <class F> bool Ends(F&& action) {
        try {
            action();
        } catch (const ProcessEnded&) {
            return true;
        }
        return false;
    }

    ui::frmMain& form() const override { return *forms.MainWindow(); }
    /// Entries of a drop-down level or of the list, in order.
    static QStringList entries(const ui::ChoiceComboBox& box);
    static QStringList entries(const ui::ChoiceListBox& list);
    standin::DocumentPtr document(const QString& name) const;
    /// The session as the stand-in would save it.
    QJsonObject savedSession() const;

    testsupport::SeamRecorder seams;
    /// The catalogue file VOZevada.ini names; empty: the test catalogue.
    QString catalogueFile;
    /// The session started instead of the fixture's own; empty: the
    /// fixture's (the document named by `active` is made active either way).
    QByteArray sessionJsonOverride;
    std::unique_ptr<testsupport::LocaleScope> locale;
    std::unique_ptr<standin::SessionScope> session;
    /// The program's forms, loaded by the start-up's last step.
    ProgramWiring::Forms forms;
};

} // namespace windowtest
