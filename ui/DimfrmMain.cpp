#include "ui/DimfrmMain.h"

#include "app/SharedState.h"
#include "app/UserLocale.h"
#include "ui/DimFrame0.h"
#include "ui/Twips.h"
#include "ui/WindowManagerHints.h"
#include "ui/frmImage.h"
#include "ui/frmMain.h"
#include "ui/modButtonToolbar.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QToolBar>

#include <algorithm>
#include <initializer_list>

namespace DimfrmMain {

bool IsRefreshing = false;

namespace {

[[maybe_unused]] const bool kStateReset = RegisterStateReset([] { IsRefreshing = false; });

constexpr int16_t kMessagePanel = 1;
constexpr int16_t kCataloguePanel = 2;
const char* const kPanelTwips = "stelvarnTwipsWidth";

/// The window at the saved rectangle, or at the design size near the top
/// left of the screen's usable area when none was saved.
void placeWindow(ui::frmMain& form) {
    const WindowRect& saved = modMain::SavedWindowRect;
    if (saved.Width > 0 && saved.Height > 0) {
        form.move(saved.Left, saved.Top);
        Twips::SetOuterPixels(form, QSize(saved.Width, saved.Height));
        return;
    }
    QPoint origin;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        origin = screen->availableGeometry().topLeft();
    }
    form.move(origin + QPoint(Twips::ToPixels(75, form.logicalDpiX()),
                              Twips::ToPixels(315, form.logicalDpiY())));
    Twips::SetOuterSize(form, QSize(kDesignWidth, kDesignHeight));
}

/// The message panel as wide as the choice frame `frame`.
void setMessagePanelWidth(ui::frmMain& form, const QFrame& frame) {
    if (QLabel* panel = form.StatusPanel(kMessagePanel)) {
        const int width = Twips::Geometry(frame).width() + 50;
        panel->setFixedWidth(std::max(0, Twips::ToPixels(width, form.logicalDpiX())));
        panel->setProperty(kPanelTwips, width);
    }
}

/// The keyboard starts on the first choice level: the first drop-down list,
/// or the list when the type has only one level.
void focusFirstLevel(QWidget* firstDropDown, QWidget* list) {
    for (QWidget* level : std::initializer_list<QWidget*>{firstDropDown, list}) {
        if (level->isVisible()) {
            level->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

} // namespace

void ApplySizeLimits(ui::frmMain& form) {
    const QSize frame = Twips::FrameExtra(form);
    const auto client = [&](int32_t width, int32_t height) {
        return QSize(std::max(1, Twips::ToPixels(width, form.logicalDpiX()) - frame.width()),
                     std::max(1, Twips::ToPixels(height, form.logicalDpiY()) - frame.height()));
    };
    const QSize smallest = client(MinWindowWidth, MinWindowHeight);
    const QSize largest = client(MaxWindowWidth, MaxWindowHeight);
    if (form.minimumSize() != smallest || form.maximumSize() != largest) {
        form.setMinimumSize(smallest);
        form.setMaximumSize(largest);
    }
}

void InitMainWindow(ui::frmMain& form) {
    const RefreshScope refreshing;
    form.setWindowTitle(QStringLiteral(" ") + AppTitle);

    form.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    placeWindow(form);

    const QSize outer = Twips::OuterSize(form);
    modButtonToolbar::BuildToolbar(*form.tlbAction, 500, 0, outer.width() - 600, 1500, 50, 0,
                                   {1, 2, 3}, form.Images().Imldefault);

    PlaceChoiceFrame(form, 0, true, -20, outer.height() - 1200, 20, outer.width() - 650);
    // The frame the window manager is asked for is known to it when it first
    // maps the window.
    WindowManagerHints::RequestToolFrame(form);
    form.show();
    ApplySizeLimits(form);
    // The outer size stays the one placed, also when the frame is known now.
    Twips::SettleOuterSize(form);
    setMessagePanelWidth(form, *form.Frame1[0]);
    // The panel of its own keeps the note for the whole session; panel 1
    // changes with every choice.
    ShowStatus(form, modApp::CatalogueNotice, kCataloguePanel);
    DimFrame0::LayoutChoiceFrame(form);

    if (modApp::IsSheetMetalMode || modApp::IsPartMode) {
        DimFrame0::LoadItemSortOrder();
        if (modApp::StoredItemFound && !modApp::ItemReleased) {
            DimFrame0::ShowAll = true;
        }
        for (int16_t i = 0; i < modApp::ChoiceCount; ++i) {
            if (!DimFrame0::FillChoice(form, i, true)) {
                DimFrame0::ClearChoices(form);
                // A failure without a message of its own keeps the text that
                // the check box's refill inside the layout pass has just
                // shown for the same failure.
                if (!modApp::LastMessage.isEmpty()) {
                    ShowStatus(form, modApp::LastMessage, kMessagePanel);
                }
                modApp::LastMessage.clear();
                break;
            }
            ShowStatus(form, QString(), kMessagePanel);
        }
        if (modApp::IsSheetMetalMode) {
            DimFrame0::FillBendChoices(form);
        }
        if (modApp::IsPartMode) {
            form.SetLengthBoxText(UserLocale::FormatDouble(modApp::CurrentLength * 1000.0));
        }
    } else {
        ShowStatus(form, modApp::LastMessage, kMessagePanel);
        modApp::LastMessage.clear();
    }
    focusFirstLevel(form.cmbAW[0], form.List1);
}

void ResizeMainWindow(ui::frmMain& form) {
    if (IsRefreshing) {
        return;
    }
    const RefreshScope refreshing;
    QSize outer = Twips::OuterSize(form);
    // A size the toolkit's own limits stopped at is the limit, though in
    // whole pixels it reads a few twips short of it.
    const auto limited = [](int32_t size, double dpi, int32_t smallest, int32_t largest) {
        const int pixels = Twips::ToPixels(size, dpi);
        if (size > largest || pixels >= Twips::ToPixels(largest, dpi)) {
            return largest;
        }
        if (size < smallest || pixels <= Twips::ToPixels(smallest, dpi)) {
            return smallest;
        }
        return size;
    };
    const QSize wanted(
        limited(outer.width(), form.logicalDpiX(), MinWindowWidth, MaxWindowWidth),
        limited(outer.height(), form.logicalDpiY(), MinWindowHeight, MaxWindowHeight));
    if (wanted != outer) {
        Twips::SetOuterSize(form, wanted);
        outer = wanted;
    }
    PlaceChoiceFrame(form, 0, true, -20, outer.height() - 1200, 50, outer.width() - 650);
    Twips::SetLeft(*form.tlbAction, outer.width() - 600);
    setMessagePanelWidth(form, *form.Frame1[0]);
    DimFrame0::LayoutChoiceFrame(form);
}

void PlaceChoiceFrame(ui::frmMain& form, int16_t index, bool visible, int32_t top, int32_t height,
                      int32_t left, int32_t width) {
    if (index != 0) {
        return;
    }
    QFrame& frame = *form.Frame1[0];
    frame.setVisible(visible);
    Twips::SetTop(frame, top);
    Twips::SetHeight(frame, height);
    Twips::SetLeft(frame, left);
    Twips::SetWidth(frame, width);
}

void ShowStatus(ui::frmMain& form, const QString& text, int16_t panel) {
    if (QLabel* label = form.StatusPanel(panel)) {
        label->setText(text);
    }
}

int32_t PanelWidth(const ui::frmMain& form, int16_t panel) {
    const QLabel* label = form.StatusPanel(panel);
    if (!label) {
        return 0;
    }
    const QVariant twips = label->property(kPanelTwips);
    return twips.isValid() ? twips.toInt() : Twips::FromPixels(label->width(), form.logicalDpiX());
}

void KeepTooltipsOnTop(QToolBar& toolbar) {
    // The toolkit shows one tooltip window at a time; when it belongs to the
    // toolbar's window, it goes above the always-on-top window.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->windowType() == Qt::ToolTip && window->isVisible() && toolbar.isVisible()) {
            window->raise();
        }
    }
}

} // namespace DimfrmMain
