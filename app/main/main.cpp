// The program: assembles the layers (real message boxes, the catalogue's
// start-up steps, the main window) and hands over to modMain::Main.
#include "app/modApp.h"
#include "app/modMain.h"
#include "catalogue/CatalogueStartup.h"
#include "ui/QtSeams.h"
#include "ui/StartupReport.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    ui::InstallQtSeams();
    InstallCatalogueStartupSteps();
    modApp::StartupSteps steps = modApp::GetStartupSteps();
    steps.LoadMainForm = ui::ReportStartupAndQuit;
    modApp::SetStartupSteps(steps);
    modMain::Main();
    return application.exec();
}
