// Tests of the one reset of the shared state: the module variables and the
// state that the modules of this layer register (the seams, the start-up
// steps, the user locale) are back at their start values after one call.
#include "app/SharedState.h"

#include "app/Seams.h"
#include "app/UserLocale.h"
#include "app/modApp.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

TEST(SharedState, OneResetBringsBackTheVariablesAndTheStateEveryModuleRegistered) {
    modApp::CurrentTypeKey = QStringLiteral("ROHR");
    modApp::ChoiceTable.Append(ChoiceRow{QStringLiteral("Norm"), QStringLiteral("T1"), QString()});
    modMain::KeepWindowAfterDo = true;
    const QDateTime fixed(QDate(2001, 2, 3), QTime(4, 5, 6));
    Seams::SetProgramFolder(QStringLiteral("/nirgends"));
    Seams::SetClock([fixed] { return fixed; });
    int messages = 0;
    Seams::SetMessageBoxHandler(
        [&messages](const QString&, MsgIcon, const QString&) { ++messages; });
    modApp::StartupSteps steps;
    steps.LoadMainForm = [] {};
    modApp::SetStartupSteps(steps);
    const QLocale other(QLocale::system().decimalPoint() == QLatin1String(",") ? "en_US" : "de_DE");
    UserLocale::Set(other);
    ASSERT_NE(UserLocale::DecimalSeparator(), QLocale::system().decimalPoint());

    ResetSharedState();

    EXPECT_TRUE(modApp::CurrentTypeKey.isEmpty());
    EXPECT_EQ(modApp::ChoiceTable.Count(), 0);
    EXPECT_FALSE(modMain::KeepWindowAfterDo);
    EXPECT_EQ(Seams::ProgramFolder(), QCoreApplication::applicationDirPath());
    EXPECT_NE(Seams::Now(), fixed);
    testing::internal::CaptureStderr();
    Seams::ShowMessageBox(QStringLiteral("Text"), MsgIcon::None, QStringLiteral("Titel"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Titel: Text\n");
    EXPECT_EQ(messages, 0);
    EXPECT_FALSE(modApp::GetStartupSteps().LoadMainForm);
    EXPECT_EQ(UserLocale::DecimalSeparator(), QLocale::system().decimalPoint());
}

} // namespace
