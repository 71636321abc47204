#include "main/wiring/ProgramWiring.h"

#include "app/ToolkitTexts.h"
#include "catalogue/CatalogueStartup.h"
#include "catalogue/modAppCatalogue.h"
#include "seservices/automation/BusLookup.h"
#include "ui/MainForm.h"
#include "ui/QtSeams.h"

namespace ProgramWiring {

modApp::StartupSteps StartupSteps(std::function<void()> loadMainForm) {
    modApp::StartupSteps steps;
    steps.InitToolbarButtons = modApp::InitToolbarButtons;
    steps.CreateConnectionAndConnect = CatalogueStartup::CreateConnectionAndConnect;
    steps.CreateRecordset = CatalogueStartup::CreateRecordset;
    steps.LookupSetting = modApp::LookupSetting;
    steps.LoadMainForm = loadMainForm ? std::move(loadMainForm) : ui::LoadMainForm;
    return steps;
}

void Install() {
    ui::InstallQtSeams();
    ToolkitTexts::InstallGerman();
    modApp::SetStartupSteps(StartupSteps());
    cadbus::BusLookup::Install();
}

} // namespace ProgramWiring
