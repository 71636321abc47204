// Timing of the CAD automation through the session bus against the
// in-process stand-in, side by side, run from the project root by
// scripts/bench-bus (on a private session bus):
//
// - LateBoundCall: one property read of the application (the active
//   document's type, by dispatch id).
// - Do: the whole "do" command of the demo part (demo/sitzung-teil.json, the
//   tube of record 101 of demo/katalog.mdb): SetNewDim (the chosen record,
//   its dimensions and length, "Default", the density), SetNewProp (the
//   catalogue's document properties) and CheckSEFeatures, after the window's
//   load sequence has run once.
//
// Goal: the whole "do" through the bus under 100 ms.
#include "app/SharedState.h"
#include "catalogue/modAppCatalogue.h"
#include "sefeature/MainWindowAccess.h"
#include "sefeature/SEFEBcls.h"
#include "seservices/automation/DispIds.h"
#include "seservices/standin/Session.h"
#include "tests/benchmarks/support/BusBenchSetup.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

/// The window as the "do" reads it: the selections of the choice levels and
/// the length box, set once; everything the controller asks the window to do
/// is done at once, as nothing is shown.
class BenchWindow : public MainWindowAccess {
public:
    std::map<int, QString> choiceTexts;
    QString listText;
    bool listSelected = false;
    QString lengthText;

    QString SelectedChoiceText(int index) const override {
        const auto it = choiceTexts.find(index);
        return it == choiceTexts.end() ? QString() : it->second;
    }
    bool ListHasSelection() const override { return listSelected; }
    QString SelectedListText() const override { return listSelected ? listText : QString(); }
    void ClearChoices() override {}
    void LayoutChoiceFrame() override {}
    void LoadItemSortOrder() override {}
    bool FillChoice(int, bool) override { return true; }
    void FillBendChoices() override {}
    void ShowItemRemark() override {}
    void ClearItemRemark() override {}
    void ShowStatus(const QString&, int) override {}
    QString LengthBoxText() const override { return lengthText; }
    void SetLengthBoxText(const QString& text) override { lengthText = text; }
    void FocusLengthBox() override {}
    int BendChoiceCount() const override { return 0; }
    std::optional<int32_t> SelectedBendItemData() const override { return std::nullopt; }
    void SetRefreshing(bool) override {}
    void SetShowAll(bool) override {}
};

const QString SessionFile = QStringLiteral("demo/sitzung-teil.json");

enum class Back { InProcess, Bus };

/// The CAD side in use: the in-process stand-in or the host process.
class CadSide {
public:
    ~CadSide() { stop(); }

    /// Switches to `back`; false with `why` when it cannot run.
    bool Use(Back back, QString* why) {
        if (current_ == back) {
            return true;
        }
        stop();
        if (back == Back::InProcess) {
            standin::Session::Load(SessionFile);
        } else if (!host_.Start(SessionFile, why)) {
            return false;
        }
        current_ = back;
        return attach(why);
    }

    /// Ends the host process and the session.
    void Stop() { stop(); }

    automation::ObjectPtr app;
    BenchWindow window;
    std::unique_ptr<SEFEBcls> FEB;

private:
    /// Attaches as the window's load handler does and runs its load sequence.
    bool attach(QString* why) {
        app = automation::RunningObjects::GetActiveObject(
            QString::fromLatin1(seid::Application::ProgId));
        FEB = std::make_unique<SEFEBcls>(window);
        if (!FEB->GetFEB_Type()) {
            *why = QStringLiteral("kein Halbzeug erkannt");
            return false;
        }
        FEB->FixPart();
        if (!modApp::LoadTypeDefinition()) {
            *why = modApp::LastMessage;
            return false;
        }
        FEB->WritePartDim();
        // The stored record as the window preselects it, and the length box.
        window.choiceTexts = {{0, QStringLiteral("DIN EN 10220")}, {1, QStringLiteral("P235TR1")}};
        window.listSelected = true;
        window.listText = QStringLiteral("33,7 x 2,6");
        window.lengthText = QStringLiteral("1000");
        return true;
    }

    void stop() {
        FEB.reset();
        app.reset();
        standin::Session::Stop();
        host_.Stop();
        current_.reset();
    }

    benchsupport::CadHost host_;
    std::optional<Back> current_;
};

CadSide& cad() {
    static CadSide side;
    return side;
}

bool prepare(benchmark::State& state, Back back) {
    QString why;
    if (!cad().Use(back, &why)) {
        state.SkipWithError(why.toUtf8().constData());
        return false;
    }
    return true;
}

void LateBoundCall(benchmark::State& state, Back back) {
    if (!prepare(state, back)) {
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            automation::Get(cad().app, seid::Application::ActiveDocumentType).toLong());
    }
}

void Do(benchmark::State& state, Back back) {
    if (!prepare(state, back)) {
        return;
    }
    for (auto _ : state) {
        const bool done =
            cad().FEB->SetNewDim() && cad().FEB->SetNewProp() && cad().FEB->CheckSEFeatures();
        if (!done) {
            state.SkipWithError(("\"do\" scheitert: " + modApp::LastMessage).toUtf8().constData());
            break;
        }
    }
}

BENCHMARK_CAPTURE(LateBoundCall, InProcess, Back::InProcess);
BENCHMARK_CAPTURE(Do, InProcess, Back::InProcess)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LateBoundCall, Bus, Back::Bus);
BENCHMARK_CAPTURE(Do, Bus, Back::Bus)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    if (!benchsupport::OpenDemoCatalogue(folder.path())) {
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The host ends here, while the event loop's application still lives;
    // the catalogue with it.
    cad().Stop();
    ResetSharedState();
    return 0;
}
