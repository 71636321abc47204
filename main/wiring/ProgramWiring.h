// ProgramWiring: the one place that connects the program's subsystems: the
// start-up steps that modApp::InitApp runs on behalf of the catalogue and the
// window, the window layer's seams (message box, pointer, help viewer), the
// toolkit's German texts and the lookup of the CAD host on the session bus.
// main/main.cpp installs all of it; the window tests and the end-to-end
// tests take the same start-up steps, with a window of their own.
#pragma once

#include "app/modApp.h"

#include <functional>

namespace ProgramWiring {

/// The program's start-up steps: the toolbar's button table, the catalogue's
/// connection and recordset, the settings lookup, and `loadMainForm` for the
/// last step (the program's one pair of forms, ui::LoadMainForm, unless a
/// test loads forms it owns).
modApp::StartupSteps StartupSteps(std::function<void()> loadMainForm = {});

/// Installs everything the program needs before modMain::Main: the window
/// layer's seams, the toolkit's German texts, the start-up steps and the CAD
/// host's lookup on the session bus. Needs the QApplication.
void Install();

} // namespace ProgramWiring
