// ProgramWiring: the one place that connects the program's subsystems: the
// start-up steps that modApp::InitApp runs on behalf of the catalogue and the
// window, the program's two forms with the controller and the pictures they
// are handed, the window layer's seams with the CAD application's events held
// on the bus while a message box waits, the toolkit's German texts and the
// lookup of the CAD host on the session bus. main/main.cpp installs all of
// it; the window tests and the end-to-end tests take the same start-up steps
// and forms, with seams that record.
#pragma once

#include "app/modApp.h"

#include <memory>

namespace ui {
class frmImage;
class frmMain;
} // namespace ui

namespace ProgramWiring {

/// The program's two forms, the picture list frmImage and the window frmMain,
/// from the start-up's last step to the end of their owner (main() in the
/// program, the fixture in a test). The program ends through QuitApp, which
/// releases nothing; a test releases them between two starts.
class Forms {
public:
    Forms();
    ~Forms();
    Forms(const Forms&) = delete;
    Forms& operator=(const Forms&) = delete;

    /// Creates both forms (once), hands the installation of the program's
    /// button its pictures and the window its controller, then runs the
    /// window's load handler, which shows it. May end the program (a stock
    /// type that cannot be loaded).
    void Load();
    /// The window; null before Load and after Release.
    ui::frmMain* MainWindow() const { return window_.get(); }
    /// Releases the window with its controller, then the pictures; the
    /// installation finds no pictures afterwards. The next Load starts anew.
    void Release();

private:
    std::unique_ptr<ui::frmImage> images_;
    std::unique_ptr<ui::frmMain> window_;
};

/// The program's start-up steps: the toolbar's button table, the catalogue's
/// connection and recordset, the settings lookup, and for the last step the
/// load of `forms`, which must outlive the start-up.
modApp::StartupSteps StartupSteps(Forms& forms);

/// The window layer's seams (the real message box, the pointer, the help
/// viewer); while a message box waits for the user, the CAD application's
/// events wait on the bus and come in their order after it.
void InstallWindowSeams();

/// Installs everything the program needs before modMain::Main: the window's
/// seams, the toolkit's German texts, the start-up steps loading `forms` and
/// the CAD host's lookup on the session bus. Needs the QApplication.
void Install(Forms& forms);

} // namespace ProgramWiring
