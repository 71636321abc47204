#include "ui/MainForm.h"

#include "ui/frmImage.h"
#include "ui/frmMain.h"

#include <memory>

namespace ui {
namespace {

// The forms live until the process ends; QuitApp ends it without unwinding.
std::unique_ptr<frmImage>& imageForm() {
    static std::unique_ptr<frmImage> form;
    return form;
}

std::unique_ptr<frmMain>& mainForm() {
    static std::unique_ptr<frmMain> form;
    return form;
}

} // namespace

void LoadMainForm() {
    if (!imageForm()) {
        imageForm() = std::make_unique<frmImage>();
    }
    if (!mainForm()) {
        mainForm() = std::make_unique<frmMain>(*imageForm());
    }
    mainForm()->Form_Load();
}

frmMain* MainForm() {
    return mainForm().get();
}

} // namespace ui
