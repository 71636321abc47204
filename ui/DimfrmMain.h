// DimfrmMain: placement, size limits and status bar of the main window: the
// first placement and fill, the layout after a resize, the choice frame's
// place, the status texts and the toolbar's tooltips above the always-on-top
// window. All sizes are twips; the saved window rectangle is screen pixels.
#pragma once

#include <QString>

#include <cstdint>

class QToolBar;

namespace ui {
class frmMain;
}

namespace DimfrmMain {

/// The design size of the window, used when no rectangle was saved.
constexpr int32_t kDesignWidth = 8205;
constexpr int32_t kDesignHeight = 6660;

/// The size limits that a resize keeps the window within.
constexpr int32_t MinWindowWidth = 3800;
constexpr int32_t MinWindowHeight = 4200;
constexpr int32_t MaxWindowWidth = 20000;
constexpr int32_t MaxWindowHeight = 20000;

/// True while the window is refilled or laid out: the click handlers that
/// code raises meanwhile do nothing, so a refill never cascades.
extern bool IsRefreshing;

/// Sets IsRefreshing for the life of the scope and clears it at its end, also
/// when the scope is left by an exception.
class RefreshScope {
public:
    RefreshScope() { IsRefreshing = true; }
    ~RefreshScope() { IsRefreshing = false; }
    RefreshScope(const RefreshScope&) = delete;
    RefreshScope& operator=(const RefreshScope&) = delete;
};

/// First placement, toolbar, layout and fill of the window; shows it.
void InitMainWindow(ui::frmMain& form);
/// Keeps the window within the size limits and lays it out again; does
/// nothing while IsRefreshing is set.
void ResizeMainWindow(ui::frmMain& form);
/// Hands the size limits (outer twips) to the toolkit as the window's
/// minimum and maximum size, less its frame as far as it is known, so that a
/// window manager stops a drag at them. Call again when the frame changes.
void ApplySizeLimits(ui::frmMain& form);
/// Sets, in this order, visibility, top, height, left and width of element
/// `index` of Frame1 (only 0 exists; other indexes do nothing).
void PlaceChoiceFrame(ui::frmMain& form, int16_t index, bool visible, int32_t top, int32_t height,
                      int32_t left, int32_t width);
/// The text of status panel `panel` (from 1); an empty text clears it.
void ShowStatus(ui::frmMain& form, const QString& text, int16_t panel);
/// Width of status panel `panel` in twips, as last set; 0 when there is none.
int32_t PanelWidth(const ui::frmMain& form, int16_t panel);
/// Raises a shown tooltip of the toolbar above every other window.
void KeepTooltipsOnTop(QToolBar& toolbar);

} // namespace DimfrmMain
