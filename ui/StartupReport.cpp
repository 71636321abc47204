/*
 * Writes the paths, catalogue settings and window rectangle held in the shared state to standard
 * output and then ends the program. The values must be filled in before the call, since nothing is
 * loaded here.
 */
#include "ui/StartupReport.h"

#include "app/SharedState.h"
#include "app/modApp.h"

#include <QTextStream>

namespace ui {

void ReportStartupAndQuit() {
    QTextStream out(stdout);
    out << "Stelvarn: Start abgeschlossen\n"
        << "  Programmordner:      " << modMain::AppPath << '\n'
        << "  Einstellungsdatei:   " << modMain::IniPath << '\n'
        << "  Katalog:             " << modApp::DbPath << '\n'
        << "  Einstellungstabelle: " << modApp::SettingsTable << '\n'
        << "  Abmass:              " << modApp::LengthVariableName << '\n'
        << "  Blechstärke-Ebene:   " << modApp::ThicknessLevel << '\n'
        << "  Fensterrechteck:     " << modMain::SavedWindowRect.Left << ", "
        << modMain::SavedWindowRect.Top << ", " << modMain::SavedWindowRect.Width << ", "
        << modMain::SavedWindowRect.Height << '\n'
        << "  Laufprotokoll:       " << (Profiler::LoggingOff ? "aus" : "ein") << '\n';
    // The stream buffers its text. Flushing first gets the report out even if QuitApp ends the
    // process without destroying the stream.
    out.flush();
    modApp::QuitApp();
}

} // namespace ui
