#include "ui/Twips.h"

#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace Twips {
namespace {

const char* const kTwipsProperty = "stelvarnTwips";
const char* const kPixelsProperty = "stelvarnTwipsPixels";
const char* const kOuterTwipsProperty = "stelvarnOuterTwips";
const char* const kOuterPixelsProperty = "stelvarnOuterPixels";
const char* const kPendingOuterProperty = "stelvarnPendingOuterPixels";

double dpiX(const QWidget& w) {
    return w.logicalDpiX();
}
double dpiY(const QWidget& w) {
    return w.logicalDpiY();
}

QRect toPixels(const QWidget& w, const QRect& twips) {
    return QRect(ToPixels(twips.x(), dpiX(w)), ToPixels(twips.y(), dpiY(w)),
                 ToPixels(twips.width(), dpiX(w)), ToPixels(twips.height(), dpiY(w)));
}

QRect fromPixels(const QWidget& w, const QRect& pixels) {
    return QRect(FromPixels(pixels.x(), dpiX(w)), FromPixels(pixels.y(), dpiY(w)),
                 FromPixels(pixels.width(), dpiX(w)), FromPixels(pixels.height(), dpiY(w)));
}

} // namespace

// While a window manager takes the window into its frame, the toolkit may for
// a moment report a frame of 1 x 1 pixels around the whole window: such a
// frame, smaller than the window, is not known yet either (taken as it
// stands, the window would grow by its own size).
QSize FrameExtra(const QWidget& window) {
    const QRect outer = window.frameGeometry();
    const QRect inner = window.geometry();
    const QSize extra(outer.width() - inner.width(), outer.height() - inner.height());
    if (extra.width() < 0 || extra.height() < 0) {
        return QSize(0, 0);
    }
    return extra;
}

int ToPixels(int twips, double dpi) {
    return static_cast<int>(std::lround(twips * dpi / kPerInch));
}

int FromPixels(int pixels, double dpi) {
    return static_cast<int>(std::lround(pixels * kPerInch / dpi));
}

QRect Geometry(const QWidget& widget) {
    const QVariant pixels = widget.property(kPixelsProperty);
    if (pixels.isValid() && pixels.toRect() == widget.geometry()) {
        return widget.property(kTwipsProperty).toRect();
    }
    return fromPixels(widget, widget.geometry());
}

void SetGeometry(QWidget& widget, const QRect& twips) {
    // A negative size (a window smaller than its layout needs) shows nothing.
    const QRect pixels =
        toPixels(widget, QRect(twips.topLeft(),
                               QSize(std::max(0, twips.width()), std::max(0, twips.height()))));
    widget.setGeometry(pixels);
    widget.setProperty(kTwipsProperty, twips);
    widget.setProperty(kPixelsProperty, widget.geometry());
}

void SetLeft(QWidget& widget, int twips) {
    QRect r = Geometry(widget);
    r.moveLeft(twips);
    SetGeometry(widget, r);
}

void SetTop(QWidget& widget, int twips) {
    QRect r = Geometry(widget);
    r.moveTop(twips);
    SetGeometry(widget, r);
}

void SetWidth(QWidget& widget, int twips) {
    QRect r = Geometry(widget);
    r.setWidth(twips);
    SetGeometry(widget, r);
}

void SetHeight(QWidget& widget, int twips) {
    QRect r = Geometry(widget);
    r.setHeight(twips);
    SetGeometry(widget, r);
}

QSize OuterSize(const QWidget& window) {
    const QSize outer = window.frameGeometry().size();
    const QVariant pixels = window.property(kOuterPixelsProperty);
    if (pixels.isValid() && pixels.toSize() == outer) {
        return window.property(kOuterTwipsProperty).toSize();
    }
    return QSize(FromPixels(outer.width(), dpiX(window)), FromPixels(outer.height(), dpiY(window)));
}

namespace {

/// The client size that gives the window the outer size `outer` (pixels)
/// with its frame as it is known now.
QSize clientFor(const QWidget& window, const QSize& outer) {
    const QSize extra = FrameExtra(window);
    return QSize(std::max(1, outer.width() - extra.width()),
                 std::max(1, outer.height() - extra.height()));
}

/// Resizes the window to the outer size `outer` (pixels); while its frame is
/// not known yet, the size is also kept for SettleOuterSize.
void resizeOuter(QWidget& window, const QSize& outer) {
    window.setProperty(kPendingOuterProperty,
                       FrameExtra(window).isNull()
                           ? QVariant(QRect(window.frameGeometry().topLeft(), outer))
                           : QVariant());
    window.resize(clientFor(window, outer));
}

} // namespace

void SetOuterSize(QWidget& window, const QSize& twips) {
    const QSize outer(ToPixels(twips.width(), dpiX(window)),
                      ToPixels(twips.height(), dpiY(window)));
    const QSize expected = clientFor(window, outer) + FrameExtra(window);
    // Remembered before resizing: the resize handler that runs inside
    // resize() already reads the new size in twips.
    window.setProperty(kOuterTwipsProperty, twips);
    window.setProperty(kOuterPixelsProperty, expected);
    resizeOuter(window, outer);
    // A size the toolkit did not give (it keeps the window within its
    // minimum and maximum) is read back from the pixels, unless the resize
    // handler has meanwhile placed the window at a size of its own.
    if (window.frameGeometry().size() != expected &&
        window.property(kOuterTwipsProperty).toSize() == twips) {
        window.setProperty(kOuterTwipsProperty, QVariant());
    }
    window.setProperty(kOuterPixelsProperty, window.frameGeometry().size());
}

void SetOuterPixels(QWidget& window, const QSize& pixels) {
    window.setProperty(kOuterTwipsProperty, QVariant());
    window.setProperty(kOuterPixelsProperty, QVariant());
    resizeOuter(window, pixels);
}

void SettleOuterSize(QWidget& window) {
    const QVariant pending = window.property(kPendingOuterProperty);
    if (!pending.isValid() || FrameExtra(window).isNull()) {
        return;
    }
    window.setProperty(kPendingOuterProperty, QVariant());
    const QRect asked = pending.toRect();
    const QVariant twips = window.property(kOuterTwipsProperty);
    if (twips.isValid() && window.property(kOuterPixelsProperty).isValid()) {
        SetOuterSize(window, twips.toSize());
    } else {
        SetOuterPixels(window, asked.size());
    }
    // The client area's place may not be known yet when the frame is: the
    // resize must not take the window away from where it was placed.
    window.move(asked.topLeft());
}

} // namespace Twips
