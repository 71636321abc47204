// Timing of the preview of "do" through the session bus, run from the
// project root by scripts/bench-preview (on a private session bus): the CAD
// host (stelvarn-cad, headless) on the demo part (demo/sitzung-teil.json, the
// tube of record 101 of demo/katalog.mdb) and the program's real start-up and
// window beside it, drawn offscreen.
//
// - LevelChange: one change of the last choice level (the list of sizes,
//   its first and second row in turn, as a click chooses them), until the
//   "do" button's tooltip shows the new table: the window's preview, every
//   value read from the part through the bus. (A change of an earlier level
//   leaves the list without a choice, and the preview says so at once.)
// - PreviewOnly: the preview alone (frmMain::RefreshPreview) with the choice
//   standing.
//
// Goal: the preview ready within 20 ms of a level change.
#include "app/Seams.h"
#include "app/SharedState.h"
#include "app/modMain.h"
#include "main/wiring/ProgramWiring.h"
#include "tests/benchmarks/support/BusBenchSetup.h"
#include "ui/ChoiceListBox.h"
#include "ui/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QToolBar>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

const QString SessionFile = QStringLiteral("demo/sitzung-teil.json");

/// The host, the program folder and the shown window, for every benchmark.
struct Setup {
    benchsupport::CadHost host;
    QTemporaryDir folder;
    ProgramWiring::Forms forms;
    QString failure;

    ui::frmMain* window() const { return forms.MainWindow(); }
    QString tooltip() const {
        const auto* action = window()
                                 ->findChild<QToolBar*>(QStringLiteral("tlbAction"))
                                 ->findChild<QAction*>(QStringLiteral("do"));
        return action ? action->toolTip() : QString();
    }
    ui::ChoiceListBox* sizes() const {
        return window()->findChild<ui::ChoiceListBox*>(QStringLiteral("List1"));
    }

    bool start() {
        if (!host.Start(SessionFile, &failure)) {
            return false;
        }
        QFile ini(folder.filePath(QStringLiteral("VOZevada.ini")));
        if (!ini.open(QIODevice::WriteOnly)) {
            failure = QStringLiteral("VOZevada.ini nicht schreibbar");
            return false;
        }
        ini.write("[Global]\r\nMDB=" +
                  QDir::current().absoluteFilePath(QStringLiteral("demo/katalog.mdb")).toUtf8() +
                  "\r\nInfo=EINSTELLUNGEN\r\nLog=False\r\n");
        ini.close();
        Seams::SetProgramFolder(folder.path());
        Seams::SetMessageBoxHandler(
            [this](const QString& text, MsgIcon, const QString&) { failure = text; });
        ProgramWiring::Install(forms);
        modMain::Main();
        if (!window() || !window()->isVisible() || !sizes() || sizes()->count() < 2) {
            if (failure.isEmpty()) {
                failure =
                    QStringLiteral("das Fenster zeigt keine Abmessungen: ") + modApp::LastMessage;
            }
            return false;
        }
        sizes()->SetListIndex(0);
        if (!waitForNewTooltip(QString())) {
            failure = QStringLiteral("keine Vorschau im Tooltip: ") + tooltip();
            return false;
        }
        return true;
    }

    /// Runs the event loop until the tooltip differs from `previous`.
    bool waitForNewTooltip(const QString& previous) const {
        const QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            const QString now = tooltip();
            if (now != previous && now.contains(QStringLiteral("<table"))) {
                return true;
            }
        }
        return false;
    }

    void stop() {
        forms.Release();
        host.Stop();
    }
};

Setup* setup = nullptr;

void LevelChange(benchmark::State& state) {
    if (!setup) {
        state.SkipWithError("keine Umgebung");
        return;
    }
    ui::ChoiceListBox* sizes = setup->sizes();
    for (auto _ : state) {
        const QString before = setup->tooltip();
        sizes->SetListIndex(sizes->ListIndex() == 0 ? 1 : 0);
        if (!setup->waitForNewTooltip(before)) {
            state.SkipWithError("die Vorschau folgt nicht");
            break;
        }
    }
}

void PreviewOnly(benchmark::State& state) {
    if (!setup) {
        state.SkipWithError("keine Umgebung");
        return;
    }
    for (auto _ : state) {
        setup->window()->RefreshPreview();
        benchmark::DoNotOptimize(setup->tooltip().size());
    }
}

BENCHMARK(LevelChange)->Unit(benchmark::kMillisecond);
BENCHMARK(PreviewOnly)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // A runtime folder of its own: the program's single-copy lock never
    // meets a copy the user runs.
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    auto environment = std::make_unique<Setup>();
    if (environment->start()) {
        setup = environment.get();
    } else {
        std::fprintf(stderr, "Vorschau-Benchmark: %s\n", qPrintable(environment->failure));
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    setup = nullptr;
    environment->stop();
    environment.reset();
    ResetSharedState();
    return 0;
}
