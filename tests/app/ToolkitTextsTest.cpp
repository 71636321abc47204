// The toolkit's own texts come in German.
#include "app/ToolkitTexts.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

TEST(ToolkitTexts, TheContextMenusOfTheTextBoxesAreGerman) {
    ASSERT_TRUE(ToolkitTexts::InstallGerman())
        << "German translation of Qt (qt6-translations-l10n)";
    EXPECT_TRUE(ToolkitTexts::InstallGerman()) << "a second call changes nothing";
    // The length box (a line edit) and the remark box (a text edit).
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Copy"), QStringLiteral("&Kopieren"));
    EXPECT_EQ(QCoreApplication::translate("QWidgetTextControl", "&Paste"),
              QStringLiteral("Einf&ügen"));
}

} // namespace
