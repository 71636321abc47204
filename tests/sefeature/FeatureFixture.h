// Fixture of the stock-feature tests: recording seams and the run log in a
// temporary program folder, the test catalogue (katalog.sql as an SQLite
// file) opened as InitApp opens it, a stand-in CAD session holding every kind
// of target document, the fake window and the controller on top.
//
// The session's documents:
//   Rohr.par        stock part ROHR, new: markers on its dimensions, not fixed
//   RohrAlt.par     stock part ROHR, already linked: record 102, fixed
//   Zwei.par        a part with two models
//   Blech.psm       sheet-metal part with "Blechwerte" (record 403, bend 4)
//   BlechNeu.psm    sheet-metal part without the table
//   Baugruppe.asm   an assembly placing Rohr.par, RohrAlt.par, Blech.psm and
//                   the sub-assembly Unter.asm; nothing selected
//   Unter.asm       an empty sub-assembly
//   Zeichnung.dft   a drawing
//   OhneModell.par  no model, one variable "PhysicalProperties_Density"
//   OhneDichte.par  no model, two density-unit variables and a length
#pragma once

#include "sefeature/SEFEBcls.h"
#include "seservices/standin/Session.h"
#include "tests/sefeature/FakeMainWindow.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace featuretest {

/// The session JSON with `active` as the active document (empty: none).
QByteArray SessionJson(const QString& active);

class FeatureTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Starts the session with `active` as the active document.
    void StartSession(const QString& active);
    /// Starts the session and attaches the controller; returns GetFEB_Type.
    bool Attach(const QString& active);
    /// The load sequence of the window after a successful attach: FixPart,
    /// LoadTypeDefinition (must succeed), WritePartDim.
    void LoadSequence();

    standin::DocumentPtr document(const QString& name) const;
    /// A variable or dimension of a document; null when missing.
    standin::VariableItemPtr variable(const QString& doc, const QString& name) const;
    /// Attribute `name` of set "Stelvarn" on the first feature of `doc`.
    Variant stockAttribute(const QString& doc, const QString& name) const;
    /// Value of a property of set `set` of `doc`; Empty when missing.
    Variant property(const QString& doc, const QString& set, const QString& name) const;
    /// Value of a property of the table "Blechwerte" of `doc`; Empty when missing.
    Variant sheetTableValue(const QString& doc, const QString& name) const;
    /// The run log's lines after the start line (empty lines dropped).
    QStringList logLines() const;

    testsupport::SeamRecorder seams;
    testsupport::LocaleScope locale{QStringLiteral("de_DE")};
    std::unique_ptr<standin::SessionScope> session;
    FakeMainWindow window;
    std::unique_ptr<SEFEBcls> FEB;
};

} // namespace featuretest
