// Twips: the window's unit of positions and sizes (1440 to an inch, so 15 to
// a pixel at 96 dots per inch), converted to pixels of the widget's screen by
// its logical DPI. Every placement of the window and its controls goes
// through here.
//
// A widget remembers the twips it was last placed at: reading its geometry
// back gives exactly those twips as long as its pixel geometry is still the
// one they gave, so the layout arithmetic does not drift by rounding. A
// geometry changed from outside (the user, the toolkit) is converted from its
// pixels.
#pragma once

#include <QRect>

class QWidget;

namespace Twips {

constexpr int kPerInch = 1440;

/// `twips` in pixels at `dpi` dots per inch, rounded to the nearest pixel.
int ToPixels(int twips, double dpi);
/// `pixels` in twips at `dpi` dots per inch, rounded to the nearest twip.
int FromPixels(int pixels, double dpi);

/// The widget's place in its parent, in twips (left, top, width, height).
QRect Geometry(const QWidget& widget);
/// Places the widget in its parent at `twips`.
void SetGeometry(QWidget& widget, const QRect& twips);

/// One property of the place each, leaving the others as they are.
void SetLeft(QWidget& widget, int twips);
void SetTop(QWidget& widget, int twips);
void SetWidth(QWidget& widget, int twips);
void SetHeight(QWidget& widget, int twips);

/// The frame's extra size around the client area of a top-level window, in
/// pixels; null while it is not known (no window manager, not framed yet).
QSize FrameExtra(const QWidget& window);
/// Size of a top-level window including its frame (title bar and border),
/// in twips; the same remembering rule as Geometry.
QSize OuterSize(const QWidget& window);
/// Resizes a top-level window so that its outer size is `twips`.
void SetOuterSize(QWidget& window, const QSize& twips);
/// Resizes a top-level window so that its outer size is `pixels`.
void SetOuterPixels(QWidget& window, const QSize& pixels);
/// A window manager frames a new window only after it is shown, so an outer
/// size asked for before is kept and applied here, from the window's move
/// and resize events, once the frame is known.
void SettleOuterSize(QWidget& window);

} // namespace Twips
