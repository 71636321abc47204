// Tests of modAddIcon: which pixels of the button picture take the border
// colour, the bitmap file written and replaced, and the button installed on
// the stand-in's command bar "VOLX" (created, reused, updated, and silent on
// every failure, with the pointer back to the default).
#include "seservices/modAddIcon.h"

#include "app/SharedState.h"
#include "seservices/automation/DispIds.h"
#include "seservices/standin/Faults.h"
#include "seservices/standin/Session.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImageReader>

#include <gtest/gtest.h>

using standin::Fault;
namespace Faults = standin::Faults;

namespace {

const QColor kBorder(10, 120, 200);
const QString kText1 = QStringLiteral("Formelemente aus Bibliothek bearbeiten");
const QString kText2 = QStringLiteral("Formelement-Bibliothek");

// Supplies the program folder, the border colour and the pointer recorder, but no picture: each
// test serves its own, so a test that forgets to do so gets no bitmap.
class ModAddIconTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The path ends with a slash because the file name is appended to it directly, as the
        // comparisons with BitmapPath show.
        modMain::AppPath = seams.folder() + QLatin1Char('/');
        modAddIcon::SetBorderColourSource([] { return kBorder; });
        Seams::SetMousePointerHandler([this](MousePointer shape) { pointer.push_back(shape); });
    }

    /// Pictures served by position: only `position` has `picture`.
    void servePicture(int position, const QImage& picture) {
        // The picture is captured by value, so the source stays valid after the caller's image is
        // gone. Any other position gets a null image, which stands for a missing picture.
        modAddIcon::SetPictureSource(
            [position, picture](int asked) { return asked == position ? picture : QImage(); });
    }

    // Reads the file back from disk, so the pixel checks cover what was saved and not just the
    // image in memory.
    QImage writtenBitmap() const {
        QImageReader reader(seams.file(QStringLiteral("Stelvarn.bmp")));
        EXPECT_EQ(reader.format(), QByteArray("bmp"));
        return reader.read();
    }

    testsupport::SeamRecorder seams;
    std::vector<MousePointer> pointer;
};

TEST_F(ModAddIconTest, OnlyPureWhitePixelsTakeTheBorderColour) {
    QImage picture(4, 2, QImage::Format_ARGB32);
    picture.setPixel(0, 0, qRgb(255, 255, 255));
    // This pixel and the next two each miss white by one step in a single channel, 254 instead of
    // 255. A comparison with a tolerance, or one that looks at fewer than three channels, would
    // recolour at least one of them.
    picture.setPixel(1, 0, qRgb(254, 255, 255));
    picture.setPixel(2, 0, qRgb(255, 254, 255));
    picture.setPixel(3, 0, qRgb(255, 255, 254));
    picture.setPixel(0, 1, qRgb(0, 0, 0));
    picture.setPixel(1, 1, qRgb(200, 30, 40));
    picture.setPixel(2, 1, qRgb(255, 255, 255));
    // A transparent pixel lies on the white background of the image list.
    picture.setPixel(3, 1, qRgba(0, 0, 0, 0));
    servePicture(24, picture);

    ASSERT_TRUE(modAddIcon::CreateIconBitmap(24));
    EXPECT_EQ(modAddIcon::BitmapPath(), modMain::AppPath + QStringLiteral("Stelvarn.bmp"));

    const QImage written = writtenBitmap();
    ASSERT_EQ(written.size(), picture.size());
    const QRgb border = kBorder.rgb();
    EXPECT_EQ(written.pixel(0, 0), border);
    EXPECT_EQ(written.pixel(1, 0), qRgb(254, 255, 255));
    EXPECT_EQ(written.pixel(2, 0), qRgb(255, 254, 255));
    EXPECT_EQ(written.pixel(3, 0), qRgb(255, 255, 254));
    EXPECT_EQ(written.pixel(0, 1), qRgb(0, 0, 0));
    EXPECT_EQ(written.pixel(1, 1), qRgb(200, 30, 40));
    EXPECT_EQ(written.pixel(2, 1), border);
    // The transparent pixel has the colour values 0, 0, 0, the same as the opaque black one that
    // stayed black. It turns into the border colour only if the picture is laid on white before
    // the white pixels are replaced.
    EXPECT_EQ(written.pixel(3, 1), border);
}

TEST_F(ModAddIconTest, TheResetOfTheSharedStateForgetsThePathAndBothSources) {
    // The pixels are left unset, as only the success of the call matters here.
    servePicture(24, QImage(2, 2, QImage::Format_RGB32));
    ASSERT_TRUE(modAddIcon::CreateIconBitmap(24));
    ASSERT_FALSE(modAddIcon::BitmapPath().isEmpty());

    ResetSharedState();

    EXPECT_TRUE(modAddIcon::BitmapPath().isEmpty());
    // The folder and the border colour are given back after the reset, so the missing picture is
    // the only reason left for the failure.
    modMain::AppPath = seams.folder() + QLatin1Char('/');
    // No picture any more, whatever the border colour.
    modAddIcon::SetBorderColourSource([] { return kBorder; });
    EXPECT_FALSE(modAddIcon::CreateIconBitmap(24));
}

TEST_F(ModAddIconTest, ReplacesAnExistingBitmap) {
    // The old content is longer than the new bitmap: 26 x 26 pixels at 4 bytes are 2704 bytes plus
    // a short header, against 5000. The leading "BM" shows that the file was written from its
    // start and not appended to.
    seams.writeFile(QStringLiteral("Stelvarn.bmp"), QByteArray(5000, 'x'));
    QImage picture(26, 26, QImage::Format_RGB32);
    picture.fill(qRgb(0, 128, 0));
    servePicture(24, picture);

    ASSERT_TRUE(modAddIcon::CreateIconBitmap(24));
    const QByteArray bytes = seams.readFile(QStringLiteral("Stelvarn.bmp"));
    EXPECT_TRUE(bytes.startsWith("BM"));
    const QImage written = writtenBitmap();
    ASSERT_EQ(written.size(), QSize(26, 26));
    EXPECT_EQ(written.pixel(13, 13), qRgb(0, 128, 0));
}

TEST_F(ModAddIconTest, FailuresGiveFalseAndLeaveTheOldFile) {
    const QByteArray old("altes Bild");
    seams.writeFile(QStringLiteral("Stelvarn.bmp"), old);
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.fill(Qt::white);

    // No picture at the position asked for.
    servePicture(12, picture);
    EXPECT_FALSE(modAddIcon::CreateIconBitmap(24));
    // The path is set even when no picture is found, so a failed call still names the file it was
    // meant for.
    EXPECT_EQ(modAddIcon::BitmapPath(), modMain::AppPath + QStringLiteral("Stelvarn.bmp"));

    // No border colour.
    servePicture(24, picture);
    // A default QColor is invalid and stands for a border colour that cannot be read.
    modAddIcon::SetBorderColourSource([] { return QColor(); });
    EXPECT_FALSE(modAddIcon::CreateIconBitmap(24));
    // Read after both failures, so neither of them may have opened the file for writing.
    EXPECT_EQ(seams.readFile(QStringLiteral("Stelvarn.bmp")), old);
    EXPECT_TRUE(seams.messages.empty());

    // The program folder cannot take the file.
    modAddIcon::SetBorderColourSource([] { return kBorder; });
    // The picture and the border colour are valid again; only the folder "fehlt", which was never
    // created, stops the write. The path still follows the new AppPath.
    modMain::AppPath = seams.folder() + QStringLiteral("/fehlt/");
    EXPECT_FALSE(modAddIcon::CreateIconBitmap(24));
    EXPECT_EQ(modAddIcon::BitmapPath(), modMain::AppPath + QStringLiteral("Stelvarn.bmp"));
}

// --- AddMacroButton -----------------------------------------------------------

const char* const kSession = R"({
  "environment": "Part",
  "environments": [
    {"name": "Part", "commandBars": [
      {"name": "Main", "position": 1, "controls": [{"type": 2, "macro": "C:\\Tools\\Stelvarn"}]},
      {"name": "VOLX", "position": 5, "controls": [
        {"type": 2, "macro": "C:\\Tools\\Anderes"},
        {"type": 2, "macro": "C:\\Tools\\stelvarn"},
        {"type": 2, "macro": "C:\\Other\\MyStelvarn"},
        {"type": 2, "macro": "C:\\Tools\\Stelvarn"}
      ]}
    ]},
    {"name": "SheetMetal", "commandBars": []}
  ]
})";

// Adds a session in which "Part" is active and its bar "VOLX" already holds four foreign buttons,
// while "SheetMetal" has no bars at all.
class AddMacroButtonTest : public ModAddIconTest {
protected:
    void SetUp() override {
        // The base class comes first: CreateIconBitmap below needs its folder and border colour.
        // The bitmap has to exist before the installation, since the button's picture is compared
        // with BitmapPath.
        ModAddIconTest::SetUp();
        session = std::make_unique<standin::SessionScope>(QByteArray(kSession));
        QImage picture(26, 26, QImage::Format_RGB32);
        picture.fill(Qt::white);
        servePicture(24, picture);
        ASSERT_TRUE(modAddIcon::CreateIconBitmap(24));
    }

    automation::ObjectPtr app() const { return session->app(); }
    void install() { modAddIcon::AddMacroButton(app(), AppTitle, kText1, kText2); }

    // Gives null when either the environment or the bar is missing, which the controls helper
    // turns into an empty list.
    standin::CommandBarPtr bar(const QString& environment, const QString& name) const {
        auto env = session->app()->EnvironmentList()->Find(environment);
        return env ? env->Bars()->Find(name) : nullptr;
    }
    /// The controls of a bar, from position 1.
    std::vector<standin::ControlPtr> controls(const QString& environment,
                                              const QString& name) const {
        // The list is a copy but its pointers are shared: a list taken before an installation
        // keeps its old length, while the controls in it show later changes.
        auto b = bar(environment, name);
        return b ? b->ControlList()->items : std::vector<standin::ControlPtr>{};
    }

    // The ASSERT leaves only this helper when the control is null; the calling test goes on after
    // it.
    void expectProgramButton(const standin::ControlPtr& control) const {
        ASSERT_TRUE(control);
        EXPECT_EQ(control->MacroText(), seams.folder() + QStringLiteral("/Stelvarn"));
        EXPECT_EQ(control->Picture(), modAddIcon::BitmapPath());
        EXPECT_EQ(control->FirstText(), kText1);
        EXPECT_EQ(control->SecondText(), kText2);
        EXPECT_TRUE(control->Switch1());
        EXPECT_TRUE(control->Switch2());
    }

    std::unique_ptr<standin::SessionScope> session;
};

// The whole record is compared, so an extra change of the pointer, or one in the wrong order,
// fails as well.
const std::vector<MousePointer> kHourglassThenDefault{MousePointer::Hourglass,
                                                      MousePointer::Default};

TEST_F(AddMacroButtonTest, CreatesTheBarWhenMissingAndAddsOneButton) {
    session->app()->SetEnvironmentName(QStringLiteral("SheetMetal"));
    install();

    const auto volx = bar(QStringLiteral("SheetMetal"), QStringLiteral("VOLX"));
    ASSERT_TRUE(volx);
    EXPECT_EQ(volx->Position(), secode::CommandBarPosition);
    const auto added = controls(QStringLiteral("SheetMetal"), QStringLiteral("VOLX"));
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0]->Type(), secode::ControlButton);
    expectProgramButton(added[0]);
    // Checked before the second installation, because the record is never emptied and would then
    // hold that run's changes too.
    EXPECT_EQ(pointer, kHourglassThenDefault);

    // A second installation updates that button.
    automation::Put(added[0], seid::Button::FirstText, Variant("alt"));
    install();
    // The count is read afresh, as the earlier list could not show an added button. Still 1 means
    // the button was found again, and "alt" must have been overwritten.
    ASSERT_EQ(controls(QStringLiteral("SheetMetal"), QStringLiteral("VOLX")).size(), 1u);
    expectProgramButton(added[0]);
}

TEST_F(AddMacroButtonTest, ReusesOnlyTheControlWithTheProgramsOwnMacroText) {
    // The four buttons are near misses: another program, the name in lower case, a longer name
    // with the same ending, and the same name in another folder. Only a comparison of the whole
    // macro text tells them from the program's own.
    const auto before = controls(QStringLiteral("Part"), QStringLiteral("VOLX"));
    ASSERT_EQ(before.size(), 4u);
    // A button of the program installed before, behind buttons of other
    // programs whose macro texts end the same way.
    const auto own = automation::AsObject(
        automation::Call(bar(QStringLiteral("Part"), QStringLiteral("VOLX"))->ControlList(),
                         seid::Controls::Add, {Variant(secode::ControlButton)}));
    automation::Put(own, seid::Button::MacroText,
                    Variant(seams.folder() + QStringLiteral("/Stelvarn")));
    install();

    const auto volx = controls(QStringLiteral("Part"), QStringLiteral("VOLX"));
    // Four buttons from the session plus the one added above make 5; a sixth would mean the
    // program's own button was not recognised.
    ASSERT_EQ(volx.size(), 5u);
    EXPECT_EQ(volx[0]->MacroText(), QStringLiteral("C:\\Tools\\Anderes"));
    EXPECT_EQ(volx[1]->MacroText(), QStringLiteral("C:\\Tools\\stelvarn"));
    EXPECT_EQ(volx[2]->MacroText(), QStringLiteral("C:\\Other\\MyStelvarn"));
    EXPECT_EQ(volx[3]->MacroText(), QStringLiteral("C:\\Tools\\Stelvarn"));
    // An empty first text shows that the installation wrote nothing to the foreign buttons.
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(volx[i]->FirstText().isEmpty()) << i;
    }
    expectProgramButton(volx[4]);
    // Other bars are not touched.
    EXPECT_EQ(controls(QStringLiteral("Part"), QStringLiteral("Main"))[0]->FirstText(), QString());
}

TEST_F(AddMacroButtonTest, WithoutTheCadApplicationNothingHappensAndThePointerComesBack) {
    EXPECT_NO_THROW(modAddIcon::AddMacroButton(nullptr, AppTitle, kText1, kText2));
    EXPECT_EQ(pointer, kHourglassThenDefault);
    EXPECT_TRUE(seams.messages.empty());
}

// One failing step: `kind` and `member` name the object type and the call that fails, `on` narrows
// it to reads or writes. `label` becomes part of the test's name, so it must be unique and hold
// only letters, digits and underscores.
struct StepFault {
    const char* label;
    const char* kind;
    automation::DispId member;
    standin::FaultOn on;
    /// What the bar "VOLX" of "Part" holds afterwards.
    size_t controlCount;
    /// Whether the program's button is then complete.
    bool complete;
};

class AddMacroButtonStepFault : public AddMacroButtonTest,
                                public ::testing::WithParamInterface<StepFault> {};

// Each failing step is skipped and the following ones still run.
TEST_P(AddMacroButtonStepFault, IsSilentAndTheNextStepsRun) {
    const StepFault& c = GetParam();
    // Armed after SetUp, so the session and the bitmap were made without faults. Always keeps the
    // fault up for repeated calls too, such as the macro text read from one control after another.
    Faults::ArmKind(QString::fromLatin1(c.kind), c.member, {.times = Faults::Always, .on = c.on});
    install();
    Faults::Clear();

    EXPECT_EQ(pointer, kHourglassThenDefault);
    EXPECT_TRUE(seams.messages.empty());
    const auto volx = controls(QStringLiteral("Part"), QStringLiteral("VOLX"));
    ASSERT_EQ(volx.size(), c.controlCount);
    if (c.complete) {
        // A new button goes to the end of the bar, behind the four of the session.
        expectProgramButton(volx.back());
    }
}

// A count of 4 is the bar as the session defines it, 5 is that bar with one new button.
INSTANTIATE_TEST_SUITE_P(Steps, AddMacroButtonStepFault,
                         ::testing::Values(
                             // No environment: nothing is installed.
                             StepFault{"Environments", "Application",
                                       seid::Application::Environments, standin::FaultOn::Any, 4,
                                       false},
                             // The control count cannot be read: a new button is added.
                             StepFault{"ControlCount", "Controls", seid::Controls::Count,
                                       standin::FaultOn::Any, 5, true},
                             // Macro texts cannot be read: no control matches, a new one is added,
                             // and its macro text is still written.
                             StepFault{"MacroRead", "Control", seid::Button::MacroText,
                                       standin::FaultOn::Read, 5, true}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(AddMacroButtonTest, AFailingPictureOrTextLeavesTheOtherSteps) {
    Faults::ArmKind(QStringLiteral("Control"), seid::Button::LoadPicture, {});
    Faults::ArmKind(QStringLiteral("Control"), seid::Button::FirstText,
                    {.on = standin::FaultOn::Put});
    install();

    // The bar holds no button of the program beforehand, so the installation adds one and it is
    // the last. Its picture and first text stay empty from the two faults, while the macro text,
    // the second text and both switches show that the other steps ran.
    const auto button = controls(QStringLiteral("Part"), QStringLiteral("VOLX")).back();
    EXPECT_EQ(button->MacroText(), seams.folder() + QStringLiteral("/Stelvarn"));
    EXPECT_TRUE(button->Picture().isEmpty());
    EXPECT_TRUE(button->FirstText().isEmpty());
    EXPECT_EQ(button->SecondText(), kText2);
    EXPECT_TRUE(button->Switch1() && button->Switch2());
    EXPECT_EQ(pointer, kHourglassThenDefault);
}

} // namespace
