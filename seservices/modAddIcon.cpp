// The installation of the program's button: the bitmap file and the command
// bar control. See modAddIcon.h for the contracts.
#include "seservices/modAddIcon.h"

#include "app/AtomicFile.h"
#include "app/Errors.h"
#include "app/Seams.h"
#include "app/SharedState.h"
#include "seservices/automation/DispIds.h"

#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QPalette>

#include <vector>

namespace modAddIcon {
namespace {

using automation::ObjectPtr;

constexpr const char* kBarName = "VOLX";

struct State {
    QString bitmapPath;
    PictureSource pictures;
    BorderColourSource borderColour;
};

State& state() {
    static State s;
    return s;
}

[[maybe_unused]] const bool kStateReset = RegisterStateReset([] { state() = State{}; });

QColor desktopBorderColour() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return QColor();
    }
    return QGuiApplication::palette().color(QPalette::Active, QPalette::Window);
}

/// The picture as the picture box holds it: opaque RGB. Transparent parts of
/// a drawn picture lie on white, the image list's background, so they count
/// as white like the picture's own white.
QImage opaquePicture(const QImage& picture) {
    QImage canvas(picture.size(), QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.drawImage(0, 0, picture);
    painter.end();
    return canvas;
}

bool saveBitmap(const QImage& image, const QString& path) {
    // Written beside the old file and renamed over it, so a failed write
    // leaves the old bitmap whole.
    return AtomicFile::Write(path, [&image](QIODevice& device) {
        QImageWriter writer(&device, "bmp");
        return writer.write(image);
    });
}

/// Why AddMacroButton goes past a failing step: the installation is offered
/// as it can be had, and a step that found nothing leaves the next one a null
/// object, which fails as well without harm.
constexpr const char* kNextStepRuns = "every step of the installation may fail; the next one runs";

/// Shows the hourglass while it lives; the default pointer afterwards on
/// every way out.
class HourglassScope {
public:
    HourglassScope() { Seams::SetMousePointer(MousePointer::Hourglass); }
    ~HourglassScope() { Seams::SetMousePointer(MousePointer::Default); }
    HourglassScope(const HourglassScope&) = delete;
    HourglassScope& operator=(const HourglassScope&) = delete;
};

QString macroText(const QString& command) {
    QString folder = modMain::AppPath;
    while (folder.endsWith(QLatin1Char('/')) && folder.size() > 1) {
        folder.chop(1);
    }
    return folder + QLatin1Char('/') + command;
}

} // namespace

void SetPictureSource(PictureSource source) {
    state().pictures = std::move(source);
}

void SetBorderColourSource(BorderColourSource source) {
    state().borderColour = std::move(source);
}

QString BitmapPath() {
    return state().bitmapPath;
}

bool CreateIconBitmap(int16_t index) {
    State& s = state();
    s.bitmapPath = modMain::AppPath + AppTitle + QStringLiteral(".bmp");

    const QImage picture = s.pictures ? s.pictures(index) : QImage();
    if (picture.isNull()) {
        return false;
    }
    const QColor border = s.borderColour ? s.borderColour() : desktopBorderColour();
    if (!border.isValid()) {
        return false;
    }

    QImage image = opaquePicture(picture);
    const QRgb pureWhite = qRgb(255, 255, 255);
    const QRgb borderRgb = qRgb(border.red(), border.green(), border.blue());
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixel(x, y) == pureWhite) {
                image.setPixel(x, y, borderRgb);
            }
        }
    }
    return saveBitmap(image, s.bitmapPath);
}

void AddMacroButton(const automation::ObjectPtr& app, const QString& command, const QString& text1,
                    const QString& text2) {
    using automation::Call;
    using automation::CallRef;
    using automation::Get;
    using automation::GetObject;
    using automation::Put;

    HourglassScope hourglass;

    ObjectPtr environment;
    IgnoreFailure(kNextStepRuns, [&] {
        const QString name = Get(app, seid::Application::ActiveEnvironment).toText();
        const ObjectPtr environments = GetObject(app, seid::Application::Environments);
        environment = GetObject(environments, seid::Environments::Item, {Variant(name)});
    });

    ObjectPtr bars;
    IgnoreFailure(kNextStepRuns,
                  [&] { bars = GetObject(environment, seid::Environment::CommandBars); });

    ObjectPtr bar;
    const QString barName = QString::fromLatin1(kBarName);
    IgnoreFailure(kNextStepRuns,
                  [&] { bar = GetObject(bars, seid::CommandBars::Item, {Variant(barName)}); });
    if (!bar) {
        IgnoreFailure(kNextStepRuns, [&] {
            bar =
                automation::AsObject(Call(bars, seid::CommandBars::Add,
                                          {Variant(barName), Variant(secode::CommandBarPosition)}));
        });
    }

    ObjectPtr controls;
    IgnoreFailure(kNextStepRuns, [&] { controls = GetObject(bar, seid::CommandBar::Controls); });
    int32_t count = 0;
    IgnoreFailure(kNextStepRuns, [&] { count = Get(controls, seid::Controls::Count).toLong(); });

    // The program's own button carries exactly the macro text it writes;
    // another program's whose name merely ends the same way is left alone.
    const QString ownMacro = macroText(command);
    ObjectPtr button;
    for (int32_t position = 1; position <= count && !button; ++position) {
        IgnoreFailure(kNextStepRuns, [&] {
            ObjectPtr control = GetObject(controls, seid::Controls::Item, {Variant(position)});
            if (Get(control, seid::Button::MacroText).toText() == ownMacro) {
                button = std::move(control);
            }
        });
    }
    if (!button) {
        IgnoreFailure(kNextStepRuns, [&] {
            button = automation::AsObject(
                Call(controls, seid::Controls::Add, {Variant(secode::ControlButton)}));
        });
    }

    IgnoreFailure(kNextStepRuns, [&] { Put(button, seid::Button::MacroText, Variant(ownMacro)); });
    IgnoreFailure(kNextStepRuns, [&] {
        std::vector<Variant> args{Variant(state().bitmapPath)};
        CallRef(button, seid::Button::LoadPicture, args);
    });
    IgnoreFailure(kNextStepRuns, [&] { Put(button, seid::Button::FirstText, Variant(text1)); });
    IgnoreFailure(kNextStepRuns, [&] { Put(button, seid::Button::SecondText, Variant(text2)); });
    IgnoreFailure(kNextStepRuns, [&] { Put(button, seid::Button::Switch1, Variant(true)); });
    IgnoreFailure(kNextStepRuns, [&] { Put(button, seid::Button::Switch2, Variant(true)); });
}

} // namespace modAddIcon
