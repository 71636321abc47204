#include "catalogue/CatalogueStartup.h"

#include "app/SharedState.h"
#include "app/modApp.h"
#include "catalogue/ADOConncls.h"
#include "catalogue/modAppCatalogue.h"

void InstallCatalogueStartupSteps() {
    modApp::StartupSteps steps = modApp::GetStartupSteps();
    steps.CreateConnectionAndConnect = [](const QString& dbPath) {
        modApp::DbConnection = std::make_shared<ADOConncls>();
        return modApp::DbConnection->Connect(dbPath);
    };
    steps.CreateRecordset = [] { modApp::DbRecordset = std::make_shared<engine::Recordset>(); };
    steps.LookupSetting = [](const QString& name, int kind) {
        return modApp::LookupSetting(name, kind);
    };
    modApp::SetStartupSteps(std::move(steps));
}
