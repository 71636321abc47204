// The installation chain of the controller: LoadMakro of SEFEBcls reaches
// the command bar of the application that SE holds, and the controller keeps
// working with the CAD application afterwards.
#include "app/SharedState.h"
#include "seservices/modAddIcon.h"
#include "tests/sefeature/FeatureFixture.h"

using featuretest::FeatureTest;

namespace {

using LoadMakro = FeatureTest;

TEST_F(LoadMakro, InstallsTheButtonInTheCurrentEnvironmentAndLeavesTheApplicationUsable) {
    ASSERT_TRUE(Attach(QStringLiteral("Rohr.par")));
    Seams::SetProgramFileName(QStringLiteral("stelvarn"));
    std::vector<MousePointer> pointer;
    Seams::SetMousePointerHandler([&pointer](MousePointer shape) { pointer.push_back(shape); });

    FEB->LoadMakro();

    const auto part = session->app()->EnvironmentList()->Find(QStringLiteral("Part"));
    ASSERT_TRUE(part);
    const auto volx = part->Bars()->Find(QStringLiteral("VOLX"));
    ASSERT_TRUE(volx);
    ASSERT_EQ(volx->ControlList()->items.size(), 1u);
    const auto button = volx->ControlList()->items.front();
    // The program file's own name: file names are case-sensitive here.
    EXPECT_EQ(button->MacroText(), seams.folder() + QStringLiteral("/stelvarn"));
    EXPECT_EQ(button->FirstText(), QStringLiteral("Formelemente aus Bibliothek bearbeiten"));
    EXPECT_EQ(button->SecondText(), QStringLiteral("Formelement-Bibliothek"));
    EXPECT_EQ(pointer, (std::vector<MousePointer>{MousePointer::Hourglass, MousePointer::Default}));

    // The controller still reaches the CAD application.
    EXPECT_TRUE(FEB->CheckSEFeatures());
    FEB->LoadMakro();
    EXPECT_EQ(volx->ControlList()->items.size(), 1u);
}

TEST_F(LoadMakro, WithoutACadApplicationInstallsNothingSilently) {
    EXPECT_FALSE(Attach(QString()));
    standin::Session::Stop();
    EXPECT_FALSE(FEB->GetFEB_Type());
    modApp::LastMessage.clear();
    seams.messages.clear();
    std::vector<MousePointer> pointer;
    Seams::SetMousePointerHandler([&pointer](MousePointer shape) { pointer.push_back(shape); });

    EXPECT_NO_THROW(FEB->LoadMakro());
    EXPECT_TRUE(seams.messages.empty());
    EXPECT_TRUE(modApp::LastMessage.isEmpty());
    EXPECT_EQ(pointer, (std::vector<MousePointer>{MousePointer::Hourglass, MousePointer::Default}));

    // Once SE is released there is nothing to install through.
    FEB->ClearSE();
    pointer.clear();
    EXPECT_NO_THROW(FEB->LoadMakro());
    EXPECT_TRUE(pointer.empty());
}

} // namespace
