// The program: the composition root. ProgramWiring (main/wiring) connects the
// layers in one place (the real message box, pointer and help viewer, the
// start-up steps of the catalogue and the window, the program's forms, the
// CAD application on the session bus); main() answers --version and --help,
// then hands over to modMain::Main. Nothing includes this file.
//
// The CAD application is reached on the session bus: the running-instance
// lookup finds the CAD host program (stelvarn-cad) there; when none runs,
// attaching fails as with no CAD application.
#include "app/ProgramVersion.h"
#include "app/modMain.h"
#include "main/wiring/ProgramWiring.h"
#include "seservices/automation/BusLookup.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

namespace {

const char* const Help =
    "Aufruf: stelvarn [--version | --help]\n"
    "\n"
    "Stelvarn schreibt die Daten eines Halbzeugs (Rohr, Stab, Profil, Blech) aus dem\n"
    "Katalog in ein Teil der CAD-Anwendung. Das Programm liest die Einstellungsdatei\n"
    "VOZevada.ini aus seinem Programmordner (dem Ordner der Programmdatei) und hängt\n"
    "sich an die laufende CAD-Anwendung auf dem Sitzungsbus an. Es läuft einmal je\n"
    "Benutzer; eine zweite Kopie meldet \"Stelvarn läuft bereits.\" und endet.\n"
    "\n"
    "  --version  die Version ausgeben\n"
    "  --help     diese Hilfe ausgeben\n"
    "\n"
    "Rückgabewert: 0 beendet oder läuft bereits, 1 Start gescheitert (Einstellungsdatei,\n"
    "Katalog oder Halbzeugtyp; die Meldung nennt den Grund).\n";

/// --version or --help anywhere among the arguments: printed before any
/// window or settings file is looked at. -1 when neither is given.
int answerInfoOption(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s\n", qPrintable(ProgramVersion::Line(QStringLiteral("stelvarn"))));
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(Help, stdout);
            return 0;
        }
    }
    return -1;
}

} // namespace

int main(int argc, char* argv[]) {
    if (const int status = answerInfoOption(argc, argv); status >= 0) {
        return status;
    }
    QApplication application(argc, argv);
    // The forms go before the application object, should its event loop
    // ever return; the program's own end (QuitApp) releases nothing.
    ProgramWiring::Forms forms;
    ProgramWiring::Install(forms);
    {
        // Attach and first identification: a slow host holds the window back
        // for seconds at most, not for minutes.
        const cadbus::BusLookup::StartupBounds startup;
        modMain::Main();
    }
    return application.exec();
}
