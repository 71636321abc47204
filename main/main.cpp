// The program: the composition root. It wires the layers together in one
// place (the real message box, pointer and help viewer, the start-up steps of
// the catalogue and the window, the CAD application) and hands over to
// modMain::Main. Nothing includes this file.
//
// The CAD application is reached on the session bus: the running-instance
// lookup finds the CAD host program (stelvarn-cad) there; when none runs,
// attaching fails as with no CAD application.
#include "app/ToolkitTexts.h"
#include "app/modApp.h"
#include "app/modMain.h"
#include "catalogue/CatalogueStartup.h"
#include "catalogue/modAppCatalogue.h"
#include "seservices/automation/BusLookup.h"
#include "ui/MainForm.h"
#include "ui/QtSeams.h"

#include <QApplication>

namespace {

/// InitApp's steps of the higher layers.
modApp::StartupSteps startupSteps() {
    modApp::StartupSteps steps;
    steps.InitToolbarButtons = modApp::InitToolbarButtons;
    steps.CreateConnectionAndConnect = CatalogueStartup::CreateConnectionAndConnect;
    steps.CreateRecordset = CatalogueStartup::CreateRecordset;
    steps.LookupSetting = modApp::LookupSetting;
    steps.LoadMainForm = ui::LoadMainForm;
    return steps;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    ui::InstallQtSeams();
    ToolkitTexts::InstallGerman();
    modApp::SetStartupSteps(startupSteps());
    cadbus::BusLookup::Install();
    modMain::Main();
    return application.exec();
}
