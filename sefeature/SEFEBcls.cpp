// SEFEBcls: the controller's operations and its handlers of SE's events.
#include "sefeature/SEFEBcls.h"

#include "app/Additional.h"
#include "app/Errors.h"
#include "app/Profiler.h"
#include "app/SharedState.h"
#include "app/UserLocale.h"
#include "catalogue/SEBlechcls.h"
#include "catalogue/modAppCatalogue.h"
#include "sefeature/MainWindowAccess.h"

namespace {

constexpr int kMessagePanel = 1;
const QString kSelectPartRequest = QStringLiteral("Blech oder Bibliotheksteil wählen");

/// The Boolean true as the program writes it into the run log, in the
/// language of the user's locale.
QString trueText() {
    return UserLocale::Current().language() == QLocale::German ? QStringLiteral("Wahr")
                                                               : QStringLiteral("True");
}

} // namespace

SEFEBcls::SEFEBcls(MainWindowAccess& window) : window_(window) {}

SEFEBcls::DoCommand::DoCommand(SEFEBcls& controller)
    : target_(controller.SE ? controller.SE->TakeCommandTarget() : nullptr) {}

SEFEBcls::~SEFEBcls() = default;

bool SEFEBcls::GetFEB_Type() {
    try {
        SE = std::make_unique<SEGetFeatcls>();
        SE->AppEnd.Connect([this]() { SE_AppEnd(); });
        SE->SelChanged.Connect([this](bool bPart) { SE_SelChanged(bPart); });
        if (SE->GetFEB()) {
            return true;
        }
        window_.ShowStatus(QStringLiteral("Solid Edge öffnen"), kMessagePanel);
        return false;
    } catch (const AppError&) {
        return false;
    }
}

bool SEFEBcls::FixFeature() {
    return SE && SE->GetBodyFeature();
}

bool SEFEBcls::WriteDimensions() {
    return SE && SE->WriteVarDim();
}

std::optional<SEFEBcls::WindowBend> SEFEBcls::windowBend() const {
    if (window_.BendChoiceCount() > 0) {
        const std::optional<int32_t> bendId = window_.SelectedBendItemData();
        if (!bendId || !modApp::BendTable) {
            return std::nullopt;
        }
        return WindowBend{modApp::BendTable->Item(Variant(QString::number(*bendId))), QString()};
    }
    if (modApp::ThicknessLevel < 1) {
        return std::nullopt;
    }
    const QString thickness = window_.SelectedChoiceText(modApp::ThicknessLevel - 1);
    if (thickness.isEmpty()) {
        return std::nullopt;
    }
    return WindowBend{nullptr, thickness};
}

bool SEFEBcls::WriteBiegeWerteInSE() {
    if (!SE) {
        return false;
    }
    try {
        const std::optional<WindowBend> bend = windowBend();
        if (!bend) {
            return false;
        }
        return SE->WriteBiegeWerte(bend->record, bend->thickness, bend->record != nullptr);
    } catch (const AppError&) {
        return false;
    }
}

SEFEBcls::Preview SEFEBcls::PreviewDo() {
    Preview preview;
    if (!SE) {
        preview.problem = QStringLiteral("Solid Edge öffnen");
        return preview;
    }
    if (!modApp::IsPartMode && !modApp::IsSheetMetalMode) {
        preview.problem = kSelectPartRequest;
        return preview;
    }
    // The reads below leave their messages for "do"; the preview keeps its own.
    const QString message = modApp::LastMessage;
    modApp::LastMessage.clear();
    try {
        std::optional<double> length;
        if (modApp::IsPartMode) {
            double millimetres = 0;
            if (!Additional::TryParseDouble(window_.LengthBoxText(), millimetres)) {
                preview.problem =
                    QStringLiteral("Ungültige Eingabe für ") + modApp::LengthVariableName;
                modApp::LastMessage = message;
                return preview;
            }
            length = millimetres / 1000.0;
        }
        const std::optional<modApp::ChosenItem> item = modApp::ReadChosenItem(window_);
        if (!item) {
            preview.problem = modApp::LastMessage;
            modApp::LastMessage = message;
            return preview;
        }
        std::optional<PlannedWrites::BendChoice> bend;
        if (modApp::IsSheetMetalMode) {
            if (const std::optional<WindowBend> chosen = windowBend()) {
                bend = PlannedWrites::BendFrom(chosen->record.get(), chosen->thickness,
                                               chosen->record != nullptr);
            }
            if (!bend) {
                preview.problem = QStringLiteral("Kein Biegewert gewählt");
                modApp::LastMessage = message;
                return preview;
            }
        }
        preview.plan = SE->PlanWrites(PlannedWrites::RequestFor(
            *item, modApp::PropertyDefinitions.get(), modApp::IsSheetMetalMode, length, bend));
    } catch (const AppError&) {
        preview.plan.reset();
        preview.problem = QStringLiteral("Vorschau nicht möglich");
    }
    modApp::LastMessage = message;
    return preview;
}

bool SEFEBcls::SetNewDim() {
    if (!SE) {
        return false;
    }
    if (!modApp::IsPartMode && !modApp::IsSheetMetalMode) {
        // The window shows no target: the chosen record would land in
        // whatever document the CAD object looked at last.
        modApp::LastMessage = kSelectPartRequest;
        return false;
    }
    try {
        if (modApp::IsPartMode) {
            double millimetres = 0;
            if (!Additional::TryParseDouble(window_.LengthBoxText(), millimetres)) {
                // Writing the old length instead would end the command as a
                // success with the typed value silently dropped.
                modApp::LastMessage =
                    QStringLiteral("Ungültige Eingabe für ") + modApp::LengthVariableName;
                window_.FocusLengthBox();
                return false;
            }
            modApp::CurrentLength = millimetres / 1000.0;
        }
        if (!modApp::LoadChosenItem(window_)) {
            return false;
        }
        if (modApp::IsPartMode) {
            if (!SE->SetNewValues()) {
                modApp::LastMessage = QStringLiteral("Fehler beim Schreiben der Dimensionen");
                return false;
            }
        } else if (modApp::IsSheetMetalMode) {
            if (!WriteBiegeWerteInSE()) {
                modApp::LastMessage = QStringLiteral("Fehler beim Schreiben der Biegewerte");
                return false;
            }
        }
        if (!SE->WriteDichte()) {
            modApp::LastMessage = QStringLiteral("Fehler bei der Gewichtsberechnung");
        }
        return true;
    } catch (const AppError&) {
        return false;
    }
}

bool SEFEBcls::SetNewProp() {
    return SE && SE->SetNewProps();
}

bool SEFEBcls::FixPart() {
    try {
        if (!modApp::IsPartMode || modApp::StockFixed) {
            return true;
        }
        if (FixFeature()) {
            Profiler::LogAppend(modApp::CurrentTypeKey + QStringLiteral(" fixiert."));
            Profiler::LogFlush(QString());
        }
        return true;
    } catch (const AppError&) {
        return false;
    }
}

bool SEFEBcls::WritePartDim() {
    try {
        if (modApp::IsPartMode && !modApp::StoredItemFound) {
            if (WriteDimensions()) {
                Profiler::LogAppend(
                    QStringLiteral("Dimensionen und Variable geändert: Modus gesperrt = ") +
                    trueText());
                Profiler::LogFlush(QString());
            }
        }
        return true;
    } catch (const AppError&) {
        return false;
    }
}

bool SEFEBcls::ClearSelection() {
    return SE && SE->ClearSelectSet();
}

void SEFEBcls::ClearSE() {
    if (SE) {
        SE->Clear();
        SE.reset();
    }
}

bool SEFEBcls::CheckSEFeatures() {
    return SE && SE->CheckFeat();
}

void SEFEBcls::LoadMakro() {
    if (SE) {
        SE->LoadMakro();
    }
}

void SEFEBcls::SE_AppEnd() {
    // The window's handler may release this controller: nothing runs after.
    AppEnd.Raise();
}

void SEFEBcls::SE_SelChanged(bool bPart) {
    const RefreshScope refreshing(window_);
    try {
        // Without a mode the load fails at once, and there is nothing to fix
        // or write either.
        const bool loaded = bPart && modApp::LoadTypeDefinition();
        if (bPart && !loaded && (modApp::IsPartMode || modApp::IsSheetMetalMode)) {
            // What the loaded tables hold now is the part's selected before
            // (or a record the catalogue lacks): fixing the new part or
            // writing them into it would give it another part's dimensions.
            window_.ClearChoices();
            window_.ClearItemRemark();
            window_.ShowStatus(modApp::LastMessage, kMessagePanel);
            modApp::LastMessage.clear();
        } else if (bPart) {
            FixPart();
            WritePartDim();
            window_.ClearChoices();
            // The remark belongs to the row of the part selected before; the
            // new part's row, when one is preselected, shows its own below.
            window_.ClearItemRemark();
            window_.LayoutChoiceFrame();
            window_.LoadItemSortOrder();
            if (modApp::StoredItemFound && !modApp::ItemReleased) {
                window_.SetShowAll(true);
            }
            for (int i = 0; i < modApp::ChoiceCount; ++i) {
                if (!window_.FillChoice(i, true)) {
                    window_.ClearChoices();
                    // A failure without a message of its own keeps the text
                    // that the check box's refill inside the layout pass
                    // has just shown for the same failure.
                    if (!modApp::LastMessage.isEmpty()) {
                        window_.ShowStatus(modApp::LastMessage, kMessagePanel);
                    }
                    modApp::LastMessage.clear();
                    break;
                }
                window_.ShowStatus(QString(), kMessagePanel);
            }
            if (modApp::IsSheetMetalMode) {
                window_.FillBendChoices();
            }
            if (modApp::IsPartMode) {
                window_.SetLengthBoxText(UserLocale::FormatDouble(modApp::CurrentLength * 1000.0));
            }
        } else {
            window_.LayoutChoiceFrame();
            window_.ShowStatus(kSelectPartRequest, kMessagePanel);
            // The layout pass's request to select a part is on the status
            // bar now; kept, it would come up as a message box when the
            // program ends on a change of the active document.
            modApp::LastMessage.clear();
        }
        window_.ShowItemRemark();
    } catch (const AppError&) {
        // The routines called report their own failures; a stray one ends
        // the refresh here, and the scope clears the window's mark.
    }
}
