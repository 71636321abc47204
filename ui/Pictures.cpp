/*
 * Draws a fixed set of small pictures and the window icon in code. Draw makes a transparent square
 * of kSize pixels and hands its painter to paint, whose switch picks the drawing; Key names the
 * same position. Positions count from 1, and the order of kKeys has to match the case numbers.
 * These drawings use plain pixel coordinates, so a change of kSize does not scale them, while
 * WindowIconPicture scales its one drawing to the size asked for.
 */
#include "ui/Pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <array>
#include <cmath>
#include <numbers>

namespace ui::Pictures {
namespace {

// Index n names the picture painted by case n + 1: "do" has index 11 and case 12. A new picture
// needs an entry here, a case in paint and a matching kCount; with too few entries the remaining
// ones would be null pointers.
const std::array<const char*, kCount> kKeys = {
    "neu",     "oeffnen",   "speichern", "drucken",       "ausschneiden", "kopieren", "einfuegen",
    "zurueck", "vor",       "suchen",    "filter",        "do",           "exit",     "rohr",
    "rund",    "flach",     "winkel",    "traeger",       "uprofil",      "tprofil",  "vierkant",
    "blech",   "sechskant", "akt",       "help",          "info",         "warnung",  "fehler",
    "ok",      "liste",     "baum",      "einstellungen", "datenbank",    "teil",     "baugruppe"};

const QColor kSteel(0x4a, 0x6d, 0x8c);
const QColor kSteelLight(0x9f, 0xb9, 0xcf);
const QColor kOutline(0x22, 0x33, 0x44);
const QColor kGreen(0x2e, 0x8b, 0x3a);
const QColor kRed(0xc0, 0x39, 0x2b);
const QColor kBlue(0x1f, 0x5f, 0xb4);
const QColor kPaper(0xfa, 0xfa, 0xf5);

// A page with its top right corner cut off by 5 pixels: the rectangle (5, 2, 16, 22) gives the
// corners (5, 2), (16, 2), (21, 7), (21, 24) and (5, 24). Pen and brush stay set on the painter,
// so a caller that needs other ones sets them afterwards.
void sheet(QPainter& p, const QRectF& r) {
    p.setPen(QPen(kOutline, 1));
    p.setBrush(kPaper);
    QPolygonF page;
    page << r.topLeft() << QPointF(r.right() - 5, r.top()) << QPointF(r.right(), r.top() + 5)
         << r.bottomRight() << r.bottomLeft();
    p.drawPolygon(page);
}

void profile(QPainter& p, const QPainterPath& path) {
    p.setPen(QPen(kOutline, 1.2));
    p.setBrush(kSteel);
    p.drawPath(path);
}

QPainterPath polygonPath(std::initializer_list<QPointF> points) {
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    // addPolygon leaves the outline open when the last point differs from the first; without this
    // step the fill would look the same, but the pen would miss the last edge.
    path.closeSubpath();
    return path;
}

void check(QPainter& p, QColor color, double width) {
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(5, 14), QPointF(10.5, 19.5), QPointF(21, 6)}));
}

void circleSign(QPainter& p, QColor color, const QString& text) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(2, 2, 22, 22));
    QFont font;
    font.setBold(true);
    // The height is given in pixels, not points, so the text fits the circle of 22 pixels at any
    // screen resolution.
    font.setPixelSize(17);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(2, 2, 22, 22), Qt::AlignCenter, text);
}

// Draws the picture of one position. Later shapes cover earlier ones, so the order of the calls
// within a case is part of the drawing. A position without a case leaves the image as it was.
void paint(int position, QPainter& p) {
    switch (position) {
    case 1: // new sheet
        sheet(p, QRectF(5, 2, 16, 22));
        break;
    case 2: // folder
        p.setPen(QPen(kOutline, 1));
        p.setBrush(QColor(0xe8, 0xc0, 0x5a));
        p.drawPath(polygonPath({{2, 7}, {9, 7}, {11, 9}, {23, 9}, {23, 22}, {2, 22}}));
        break;
    case 3: // disk
        p.setPen(QPen(kOutline, 1));
        p.setBrush(kBlue);
        p.drawRect(QRectF(3, 3, 20, 20));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7, 3, 12, 7));
        p.setBrush(kSteelLight);
        p.drawRect(QRectF(6, 15, 14, 8));
        break;
    case 4: // printer
        p.setPen(QPen(kOutline, 1));
        sheet(p, QRectF(7, 2, 12, 9));
        p.setBrush(QColor(0x88, 0x88, 0x88));
        p.drawRoundedRect(QRectF(2, 10, 22, 9), 2, 2);
        // This page comes after the printer body, which ends at y = 19, so it covers the body from
        // 16 on and seems to come out of it.
        sheet(p, QRectF(7, 16, 12, 8));
        break;
    case 5: // scissors
        p.setPen(QPen(kOutline, 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(3, 16, 7, 7));
        p.drawEllipse(QRectF(16, 16, 7, 7));
        p.drawLine(QPointF(8, 17), QPointF(18, 3));
        p.drawLine(QPointF(18, 17), QPointF(8, 3));
        break;
    case 6: // copy
        sheet(p, QRectF(3, 2, 13, 16));
        sheet(p, QRectF(10, 8, 13, 16));
        break;
    case 7: // paste
        p.setPen(QPen(kOutline, 1));
        p.setBrush(QColor(0xb0, 0x84, 0x50));
        p.drawRoundedRect(QRectF(3, 4, 16, 20), 2, 2);
        sheet(p, QRectF(10, 9, 13, 15));
        break;
    case 8:   // back
    case 9: { // forward
        p.setPen(QPen(kBlue, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // The forward arrow is the back arrow mirrored about x = 13: each x becomes 26 - x, so the
        // start at 20 moves to 6 and the tip at 2 moves to 24. A change to one has to be mirrored
        // in the other.
        const bool back = position == 8;
        QPainterPath arc;
        arc.moveTo(back ? 20 : 6, 20);
        arc.cubicTo(back ? 24 : 2, 8, back ? 12 : 14, 6, back ? 6 : 20, 9);
        p.drawPath(arc);
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawPolygon(back ? QPolygonF({QPointF(2, 9), QPointF(9, 4), QPointF(9, 14)})
                           : QPolygonF({QPointF(24, 9), QPointF(17, 4), QPointF(17, 14)}));
        break;
    }
    case 10: // magnifier
        p.setPen(QPen(kOutline, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(15, 15), QPointF(23, 23));
        p.setPen(QPen(kOutline, 2));
        p.setBrush(QColor(0xd8, 0xe8, 0xf8));
        p.drawEllipse(QRectF(3, 3, 14, 14));
        break;
    case 11: // filter
        p.setPen(QPen(kOutline, 1));
        p.setBrush(kSteelLight);
        p.drawPath(polygonPath({{2, 3}, {24, 3}, {15, 13}, {15, 23}, {11, 20}, {11, 13}}));
        break;
    case 12: { // do: write the record into the part
        sheet(p, QRectF(3, 2, 15, 20));
        p.setPen(QPen(kSteelLight, 1.5));
        for (int y = 7; y <= 15; y += 4) {
            p.drawLine(QPointF(6, y), QPointF(14, y));
        }
        // The tick is drawn twice along the same points: the white stroke, 5.5 wide, leaves a rim
        // of 1.15 on each side of the green one, 3.2 wide, which sets it off from the page and its
        // lines.
        p.setPen(QPen(Qt::white, 5.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(9, 16), QPointF(14, 21), QPointF(23, 9)}));
        p.setPen(QPen(kGreen, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(9, 16), QPointF(14, 21), QPointF(23, 9)}));
        break;
    }
    case 13: { // exit: door with arrow
        p.setPen(QPen(kOutline, 1));
        p.setBrush(QColor(0x8b, 0x5a, 0x2b));
        p.drawRect(QRectF(4, 2, 12, 22));
        p.setBrush(QColor(0xf0, 0xd0, 0x60));
        p.drawEllipse(QRectF(12, 12, 2.5, 2.5));
        p.setPen(QPen(kRed, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(13, 8), QPointF(21, 8));
        p.setPen(Qt::NoPen);
        p.setBrush(kRed);
        p.drawPolygon(QPolygonF({QPointF(25, 8), QPointF(19, 3), QPointF(19, 13)}));
        break;
    }
    case 14: { // tube
        QPainterPath ring;
        ring.addEllipse(QRectF(3, 3, 20, 20));
        // A painter path is filled by the odd-even rule unless told otherwise, so the inner circle
        // becomes a hole: diameters 20 and 10 leave a wall of 5 and a transparent middle.
        ring.addEllipse(QRectF(8, 8, 10, 10));
        profile(p, ring);
        break;
    }
    case 15: { // round bar
        QPainterPath disc;
        disc.addEllipse(QRectF(3, 3, 20, 20));
        profile(p, disc);
        break;
    }
    case 16: // flat bar
        profile(p, polygonPath({{2, 9}, {24, 9}, {24, 17}, {2, 17}}));
        break;
    case 17: // angle
        profile(p, polygonPath({{4, 3}, {9, 3}, {9, 18}, {23, 18}, {23, 23}, {4, 23}}));
        break;
    case 18: // I-beam
        profile(p, polygonPath({{3, 2},
                                {23, 2},
                                {23, 6},
                                {15, 6},
                                {15, 20},
                                {23, 20},
                                {23, 24},
                                {3, 24},
                                {3, 20},
                                {11, 20},
                                {11, 6},
                                {3, 6}}));
        break;
    case 19: // channel
        profile(p, polygonPath(
                       {{5, 3}, {21, 3}, {21, 7}, {10, 7}, {10, 19}, {21, 19}, {21, 23}, {5, 23}}));
        break;
    case 20: // tee
        profile(p, polygonPath(
                       {{2, 3}, {24, 3}, {24, 8}, {15, 8}, {15, 24}, {11, 24}, {11, 8}, {2, 8}}));
        break;
    case 21: // square bar
        profile(p, polygonPath({{4, 4}, {22, 4}, {22, 22}, {4, 22}}));
        break;
    case 22: // sheet
        p.setPen(QPen(kOutline, 1));
        p.setBrush(kSteelLight);
        p.drawPath(polygonPath({{2, 15}, {13, 8}, {24, 11}, {13, 18}}));
        p.setBrush(kSteel);
        p.drawPath(polygonPath({{2, 15}, {13, 18}, {13, 20}, {2, 17}}));
        p.drawPath(polygonPath({{13, 18}, {24, 11}, {24, 13}, {13, 20}}));
        break;
    case 23: { // hexagon
        QPolygonF hex;
        for (int i = 0; i < 6; ++i) {
            // The corners lie 60 degrees apart on a circle of radius 11 about (13, 13): i = 0
            // gives (24, 13), i = 1 about (18.5, 22.5). The hexagon therefore has corners at the
            // left and right and flat edges above and below.
            const double a = std::numbers::pi / 3 * i;
            hex << QPointF(13 + 11 * std::cos(a), 13 + 11 * std::sin(a));
        }
        QPainterPath path;
        path.addPolygon(hex);
        path.closeSubpath();
        profile(p, path);
        break;
    }
    case 24: { // akt: the installed button, on pure white
        p.fillRect(QRect(0, 0, kSize, kSize), Qt::white);
        QPainterPath beam = polygonPath({{4, 3},
                                         {18, 3},
                                         {18, 6},
                                         {12.5, 6},
                                         {12.5, 16},
                                         {18, 16},
                                         {18, 19},
                                         {4, 19},
                                         {4, 16},
                                         {9.5, 16},
                                         {9.5, 6},
                                         {4, 6}});
        profile(p, beam);
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        // The two bars, 3 by 11 and 11 by 3, share the centre (18.5, 18.5) and form a plus sign
        // over the beam's lower right end.
        p.drawRect(QRectF(17, 13, 3, 11));
        p.drawRect(QRectF(13, 17, 11, 3));
        break;
    }
    case 25: // help
        circleSign(p, kBlue, QStringLiteral("?"));
        break;
    case 26:
        circleSign(p, QColor(0x3a, 0x7c, 0xc8), QStringLiteral("i"));
        break;
    case 27: // warning
        p.setPen(QPen(kOutline, 1));
        p.setBrush(QColor(0xf2, 0xc0, 0x1e));
        p.drawPath(polygonPath({{13, 2}, {25, 23}, {1, 23}}));
        p.setPen(QPen(kOutline, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(13, 9), QPointF(13, 16));
        p.drawPoint(QPointF(13, 20));
        break;
    case 28: // error
        p.setPen(Qt::NoPen);
        p.setBrush(kRed);
        p.drawEllipse(QRectF(2, 2, 22, 22));
        p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 8), QPointF(18, 18));
        p.drawLine(QPointF(18, 8), QPointF(8, 18));
        break;
    case 29:
        check(p, kGreen, 3.5);
        break;
    case 30: // list
        p.setPen(QPen(kOutline, 2));
        for (int y = 5; y <= 21; y += 5) {
            p.drawPoint(QPointF(4, y));
            p.drawLine(QPointF(8, y), QPointF(22, y));
        }
        break;
    case 31: // tree
        p.setPen(QPen(kOutline, 1));
        p.drawLine(QPointF(6, 7), QPointF(6, 20));
        p.drawLine(QPointF(6, 13), QPointF(12, 13));
        p.drawLine(QPointF(6, 20), QPointF(12, 20));
        p.setBrush(kSteelLight);
        p.drawRect(QRectF(2, 2, 8, 5));
        p.drawRect(QRectF(12, 10, 10, 5));
        p.drawRect(QRectF(12, 17, 10, 5));
        break;
    case 32: { // settings: gear
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x70, 0x70, 0x78));
        for (int i = 0; i < 8; ++i) {
            // Without save and restore the shift and the turn would add up from tooth to tooth.
            // Each tooth reaches from 6 to 12 pixels out from the centre; the wheel of radius 8
            // covers its inner 2 pixels.
            p.save();
            p.translate(13, 13);
            p.rotate(45.0 * i);
            p.drawRect(QRectF(-2, -12, 4, 6));
            p.restore();
        }
        QPainterPath wheel;
        wheel.addEllipse(QRectF(5, 5, 16, 16));
        wheel.addEllipse(QRectF(10, 10, 6, 6));
        p.drawPath(wheel);
        break;
    }
    case 33: // database
        p.setPen(QPen(kOutline, 1));
        p.setBrush(kSteelLight);
        // The cylinder is built in layers: the bottom ellipse hides most of the rectangle's lower
        // edge, the fill without a pen then hides most of that ellipse's upper arc, the side lines
        // are drawn again, and the lighter top ellipse closes the body.
        p.drawRect(QRectF(4, 6, 18, 14));
        p.drawEllipse(QRectF(4, 16, 18, 7));
        p.setPen(Qt::NoPen);
        p.drawRect(QRectF(4.5, 6, 17, 13));
        p.setPen(QPen(kOutline, 1));
        p.drawLine(QPointF(4, 6), QPointF(4, 19.5));
        p.drawLine(QPointF(22, 6), QPointF(22, 19.5));
        p.setBrush(QColor(0xcf, 0xdf, 0xee));
        p.drawEllipse(QRectF(4, 3, 18, 7));
        break;
    case 34:   // part: a cube
    case 35: { // assembly: two cubes
        // Fits a cube into the square of side s at (x, y). The top face takes the upper two thirds
        // and the upright edges are s / 3 high: cube(3, 2, 20) has its top face from y = 2 to
        // about 15.3 and its front edge from there to 22. Fills that darken from top to left to
        // right give the depth.
        const auto cube = [&p](double x, double y, double s) {
            p.setPen(QPen(kOutline, 1));
            p.setBrush(kSteelLight);
            p.drawPath(polygonPath(
                {{x, y + s / 3}, {x + s / 2, y}, {x + s, y + s / 3}, {x + s / 2, y + 2 * s / 3}}));
            p.setBrush(kSteel);
            p.drawPath(polygonPath({{x, y + s / 3},
                                    {x + s / 2, y + 2 * s / 3},
                                    {x + s / 2, y + s},
                                    {x, y + 2 * s / 3 + s / 3 - s / 3}}));
            p.setBrush(kOutline.lighter(180));
            p.drawPath(polygonPath({{x + s / 2, y + 2 * s / 3},
                                    {x + s, y + s / 3},
                                    {x + s, y + 2 * s / 3},
                                    {x + s / 2, y + s}}));
        };
        if (position == 34) {
            cube(3, 2, 20);
        } else {
            cube(1, 9, 14);
            cube(11, 2, 14);
        }
        break;
    }
    default:
        break;
    }
}

} // namespace

QString Key(int position) {
    // The check has to come before the cast: position 0 would turn into a huge unsigned index.
    if (position < 1 || position > kCount) {
        return QString();
    }
    return QString::fromLatin1(kKeys[static_cast<size_t>(position - 1)]);
}

QImage Draw(int position) {
    if (position < 1 || position > kCount) {
        return QImage();
    }
    QImage image(kSize, kSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    paint(position, p);
    // Ends the painting first, so that the painter is no longer active on the image while it is
    // handed to the caller.
    p.end();
    return image;
}

QImage WindowIconPicture(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The icon is drawn on a grid of 32 units, and the scale applies to the pen too: for size 48
    // the factor is 1.5, so the plate of 30 units becomes 45 pixels and the outline of 1.4 becomes
    // 2.1. The divisor is a double because whole-number division would give 0 for size 16.
    const double s = size / 32.0;
    p.scale(s, s);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf0, 0xa0, 0x20));
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    p.setPen(QPen(kOutline, 1.4));
    p.setBrush(kSteel);
    p.drawPath(polygonPath({{6, 5},
                            {26, 5},
                            {26, 10},
                            {18.5, 10},
                            {18.5, 22},
                            {26, 22},
                            {26, 27},
                            {6, 27},
                            {6, 22},
                            {13.5, 22},
                            {13.5, 10},
                            {6, 10}}));
    p.end();
    return image;
}

// Draws each size anew instead of scaling one bitmap, which keeps the edges sharp. QPixmap needs a
// QGuiApplication, so one must exist before this is called.
QIcon WindowIcon() {
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64}) {
        icon.addPixmap(QPixmap::fromImage(WindowIconPicture(size)));
    }
    return icon;
}

} // namespace ui::Pictures
