// The program: assembles the layers (real message boxes, the catalogue's
// start-up steps, the CAD application, the main window) and hands over to
// modMain::Main.
//
// The CAD application is the stand-in: when the program folder holds a
// session file "sitzung.json", the stand-in runs that session and registers
// itself as the running CAD application; otherwise none runs.
#include "app/Seams.h"
#include "app/modApp.h"
#include "app/modMain.h"
#include "catalogue/CatalogueStartup.h"
#include "seservices/standin/Session.h"
#include "ui/QtSeams.h"
#include "ui/TerminalRun.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {

void startStandinSession() {
    const QString path = QDir(Seams::ProgramFolder()).filePath(QStringLiteral("sitzung.json"));
    if (!QFileInfo::exists(path)) {
        return;
    }
    try {
        standin::Session::Load(path);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Sitzungsdatei %s: %s\n", qPrintable(path), e.what());
    }
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    ui::InstallQtSeams();
    InstallCatalogueStartupSteps();
    modApp::StartupSteps steps = modApp::GetStartupSteps();
    steps.LoadMainForm = ui::RunOnTerminal;
    modApp::SetStartupSteps(steps);
    startStandinSession();
    modMain::Main();
    return application.exec();
}
