/*
 * Runs the controller's whole sequence once, without user input: detect the type, fix the part,
 * load the type definition, print the target, then write dimensions and properties and check the
 * features. The controller and the printing code both get their window answers from one
 * TerminalWindow, while results and messages travel through the shared modApp state. Each step
 * builds on the one before, and a failed step leads to QuitApp.
 */
#include "ui/TerminalRun.h"

#include "app/SharedState.h"
#include "app/UserLocale.h"
#include "app/modApp.h"
#include "catalogue/modAppCatalogue.h"
#include "sefeature/SEFEBcls.h"
#include "ui/TerminalWindow.h"

#include <QTextStream>

namespace ui {
namespace {

void printStartup(QTextStream& out) {
    out << "Start:\n"
        << "  Programmordner:      " << modMain::AppPath << '\n'
        << "  Katalog:             " << modApp::DbPath << '\n'
        << "  Einstellungstabelle: " << modApp::SettingsTable << '\n'
        << "  Abmass:              " << modApp::LengthVariableName << '\n'
        << "  Blechstärke-Ebene:   " << modApp::ThicknessLevel << '\n'
        << "  Fensterrechteck:     " << modMain::SavedWindowRect.Left << ", "
        << modMain::SavedWindowRect.Top << ", " << modMain::SavedWindowRect.Width << ", "
        << modMain::SavedWindowRect.Height << '\n';
}

void printTarget(QTextStream& out, const TerminalWindow& window) {
    out << "Ziel:\n"
        << "  Halbzeugtyp:         " << modApp::CurrentTypeKey << '\n'
        << "  Art:                 "
        << (modApp::IsSheetMetalMode ? "Blechteil" : (modApp::IsPartMode ? "Bibliotheksteil" : "-"))
        << '\n'
        << "  Gespeicherter Satz:  "
        << (modApp::StoredItemFound
                ? QString::number(modApp::CurrentItemId)
                : QStringLiteral("keiner (Standard %1)").arg(modApp::CurrentItemId))
        << '\n'
        << "  Freigegeben:         " << (modApp::ItemReleased ? "ja" : "nein") << '\n';
    for (int i = 1; i <= modApp::ChoiceTable.Count(); ++i) {
        const ChoiceRow& row = modApp::ChoiceTable(i);
        out << "  Ebene " << i << " " << row.Caption << " (" << row.Column << "): " << row.Value
            << '\n';
    }
    if (modApp::IsPartMode) {
        const QString label = modApp::LengthVariableName + QStringLiteral(" [mm]:");
        // Padding to 21 characters lines the value up with the fixed labels above; a longer
        // variable name is not cut and just pushes the value right.
        out << "  " << label.leftJustified(21) << window.LengthBoxText() << '\n';
    }
    // The test asks whether there is a selection, not whether the ID is nonzero, so an ID of 0
    // would be printed too.
    if (const auto bend = window.SelectedBendItemData()) {
        out << "  Biegewerte:          BlechID " << *bend << '\n';
    }
}

} // namespace

void RunOnTerminal() {
    QTextStream out(stdout);
    printStartup(out);
    out.flush();

    // Declared before the controller, which works with this window, so that it outlives it.
    TerminalWindow window(out);
    auto FEB = std::make_unique<SEFEBcls>(window);
    // The handler captures the pointer by reference and uses it when the event fires, so FEB must
    // still hold the controller then.
    FEB->AppEnd.Connect([&FEB] {
        FEB->ClearSE();
        modApp::QuitApp();
    });

    // The load handler.
    if (!FEB->GetFEB_Type()) {
        out << "Kein Halbzeug erkannt; das Fenster bliebe offen.\n";
        out.flush();
        modApp::LastMessage.clear();
        modApp::QuitApp();
    }
    FEB->FixPart();
    if (!modApp::LoadTypeDefinition()) {
        modApp::QuitApp();
    }
    FEB->WritePartDim();
    // The length is scaled by 1000 for the box labelled mm: 1.25 becomes 1250. This must come
    // before printTarget, which reads the box.
    window.SetLengthBoxText(UserLocale::FormatDouble(modApp::CurrentLength * 1000.0));
    printTarget(out, window);

    // "do" with the preselected record.
    out << "Ausführen:\n";
    out.flush();
    if (!FEB->SetNewDim()) {
        // Printed before the clearing, which would otherwise lose the reason.
        window.ShowStatus(modApp::LastMessage, 1);
        modApp::LastMessage.clear();
        modApp::QuitApp();
    }
    // Drops what SetNewDim may have left, so that old text is not reported as the reason if
    // SetNewProp fails.
    modApp::LastMessage.clear();
    if (!FEB->SetNewProp()) {
        window.ShowStatus(modApp::LastMessage, 1);
        modApp::QuitApp();
    }
    if (!FEB->CheckSEFeatures()) {
        window.ShowStatus(QStringLiteral("Formelemente überprüfen"), 1);
        modApp::QuitApp();
    }
    out << "  Satz " << modApp::ChosenItemId << " geschrieben, Dichte "
        << UserLocale::FormatDouble(modApp::CurrentDensity) << '\n';
    out.flush();
    FEB->ClearSE();
    // Destroys the controller explicitly, after ClearSE, because the local pointer would not be
    // released if QuitApp does not return.
    FEB.reset();
    modApp::QuitApp();
}

} // namespace ui
