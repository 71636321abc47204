/*
 * Connects the program's layers through callbacks before start-up runs. Install creates no form
 * itself; the forms appear when the LoadMainForm step calls Forms::Load. That step captures the
 * Forms object by reference, so the object must outlive the stored steps.
 */
#include "main/wiring/ProgramWiring.h"

#include "app/Seams.h"
#include "app/ToolkitTexts.h"
#include "catalogue/CatalogueStartup.h"
#include "catalogue/modAppCatalogue.h"
#include "sefeature/SEFEBcls.h"
#include "seservices/automation/BusConnection.h"
#include "seservices/automation/BusLookup.h"
#include "seservices/modAddIcon.h"
#include "ui/QtSeams.h"
#include "ui/frmImage.h"
#include "ui/frmMain.h"

namespace ProgramWiring {

Forms::Forms() = default;

Forms::~Forms() {
    Release();
}

// A repeated call keeps both existing forms but runs Form_Load again with a new SEFEBcls. The
// image form comes first because the window's constructor takes it.
void Forms::Load() {
    if (!images_) {
        images_ = std::make_unique<ui::frmImage>();
    }
    if (!window_) {
        window_ = std::make_unique<ui::frmMain>(*images_);
    }
    // The button's bitmap is picture 24 of the toolbar's image list.
    ui::frmImage* images = images_.get();
    modAddIcon::SetPictureSource(
        [images](int position) { return images->Imldefault.Picture(position); });
    window_->Form_Load(std::make_unique<SEFEBcls>(*window_));
}

// Undoes Load in reverse: the picture callback holds a raw pointer to the image form, so it is
// cleared before that form is destroyed. Calling this before Load, or twice, finds empty pointers.
void Forms::Release() {
    modAddIcon::SetPictureSource(nullptr);
    window_.reset();
    images_.reset();
}

modApp::StartupSteps StartupSteps(Forms& forms) {
    modApp::StartupSteps steps;
    steps.InitToolbarButtons = modApp::InitToolbarButtons;
    steps.CreateConnectionAndConnect = CatalogueStartup::CreateConnectionAndConnect;
    steps.CreateRecordset = CatalogueStartup::CreateRecordset;
    steps.LookupSetting = modApp::LookupSetting;
    steps.LoadMainForm = [&forms] { forms.Load(); };
    return steps;
}

void InstallWindowSeams() {
    ui::InstallQtSeams();
    Seams::SetMessageBoxHandler([](const QString& text, MsgIcon icon, const QString& caption) {
        // The box waits for the user inside an operation of the tool; the
        // CAD application's events wait for the box.
        const cadbus::BusConnection::HeldEvents held;
        // The hold lasts until this call returns.
        ui::ShowQtMessageBox(text, icon, caption);
    });
}

void Install(Forms& forms) {
    InstallWindowSeams();
    ToolkitTexts::InstallGerman();
    modApp::SetStartupSteps(StartupSteps(forms));
    cadbus::BusLookup::Install();
}

} // namespace ProgramWiring
