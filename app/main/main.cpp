// The program: assembles the layers (real message boxes, the catalogue's
// start-up steps, the main window) and hands over to modMain::Main.
#include "app/modMain.h"
#include "ui/QtSeams.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    ui::InstallQtSeams();
    modMain::Main();
    return application.exec();
}
