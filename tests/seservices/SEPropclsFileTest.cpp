// Tests of SEPropcls on document files through the stand-in's file-properties
// component: opening, reading and writing with trimmed names, the deletion
// rules of "Custom", saving or not when closing, the message on a failed
// save, and the closed state.
#include "seservices/SEPropcls.h"

#include "app/SharedState.h"
#include "seservices/automation/DispIds.h"
#include "seservices/standin/Faults.h"
#include "seservices/standin/FileProperties.h"
#include "seservices/standin/Session.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace Faults = standin::Faults;

namespace {

const char* const kFile = R"({
  "name": "Winkel.par", "type": "part",
  "properties": [
    {"name": "SummaryInformation", "properties": [{"name": "Title", "value": "Winkel"}]},
    {"name": "Custom", "properties": [
      {"name": "WST", "value": "S235JR"},
      {"name": "GEW", "value": 0.785}
    ]}
  ]
})";

const QString kNotSaved =
    QStringLiteral("Die Eigenschaften wurden nicht gespeichert, mögliche Ursachen:\r\n"
                   "Die Datei ist schreibgeschützt, Solid Edge Versionskonflikt");

class SEPropclsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        seams.writeFile("Winkel.par", kFile);
        path = seams.file("Winkel.par");
    }

    /// The value stored in the file for set/name, or Empty when the file
    /// does not have the property.
    Variant inFile(const QString& set, const QString& name) const {
        const auto sets = standin::PropertySets::FromJson(
            standin::JsonNode(standin::ReadJsonFile(path), QStringLiteral("file")));
        const auto found = sets->Find(set);
        const auto property = found ? found->Find(name) : nullptr;
        return property ? property->Value() : Variant();
    }

    testsupport::SeamRecorder seams;
    testsupport::LocaleScope locale{QStringLiteral("de_DE")};
    standin::SessionScope session;
    QString path;
    SEPropcls props;
};

TEST_F(SEPropclsFileTest, CreateFPropOpensAnExistingDocumentFile) {
    ASSERT_TRUE(props.CreateFProp(path));
    EXPECT_TRUE(props.FileOpen());
    EXPECT_EQ(props.ReadFProp("Custom", "WST"), Variant("S235JR"));
    EXPECT_EQ(props.ReadFProp("Custom", "GEW"), Variant(0.785));
    EXPECT_TRUE(seams.messages.empty());
}

struct BadFileCase {
    const char* label;
    const char* name; ///< relative to the program folder; "" for an empty name
};

class SEPropclsCreateFails : public SEPropclsFileTest,
                             public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(SEPropclsCreateFails, IsFalseWithoutMessage) {
    seams.writeFile("kaputt.par", "kein Dokument");
    const QString name = QString::fromUtf8(GetParam().name);
    EXPECT_FALSE(props.CreateFProp(name.isEmpty() ? QString() : seams.file(name)));
    EXPECT_FALSE(props.FileOpen());
    EXPECT_TRUE(seams.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Names, SEPropclsCreateFails,
                         ::testing::Values(BadFileCase{"Empty", ""},
                                           BadFileCase{"Missing", "Fehlt.par"},
                                           BadFileCase{"EndsWithSlash", "Winkel.par/"},
                                           BadFileCase{"EndsWithBackslash", "Winkel.par\\"},
                                           BadFileCase{"NoDocumentFile", "kaputt.par"}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(SEPropclsFileTest, CreateFPropWithoutTheComponentIsFalse) {
    standin::Session::Stop();
    EXPECT_FALSE(props.CreateFProp(path));
    EXPECT_FALSE(props.FileOpen());
}

TEST_F(SEPropclsFileTest, CreateFPropReplacesTheOpenFile) {
    seams.writeFile("Zweites.par", R"({"name": "Zweites.par", "type": "part",
        "properties": [{"name": "Custom", "properties": [{"name": "WST", "value": "S355"}]}]})");
    ASSERT_TRUE(props.CreateFProp(path));
    ASSERT_TRUE(props.CreateFProp(seams.file("Zweites.par")));
    EXPECT_EQ(props.ReadFProp("Custom", "WST"), Variant("S355"));
    // A missing file is refused before anything is replaced ...
    EXPECT_FALSE(props.CreateFProp(seams.file("Fehlt.par")));
    EXPECT_TRUE(props.FileOpen());
    // ... a file the component cannot open leaves nothing open.
    seams.writeFile("kaputt.par", "kein Dokument");
    EXPECT_FALSE(props.CreateFProp(seams.file("kaputt.par")));
    EXPECT_FALSE(props.FileOpen());
}

TEST_F(SEPropclsFileTest, ReadFPropTrimsNamesAndGivesEmptyWhenMissing) {
    ASSERT_TRUE(props.CreateFProp(path));
    EXPECT_EQ(props.ReadFProp("  Custom ", " WST  "), Variant("S235JR"));
    EXPECT_TRUE(props.ReadFProp("Custom", "Farbe").isEmpty());
    EXPECT_TRUE(props.ReadFProp("Eigene", "WST").isEmpty());
}

TEST_F(SEPropclsFileTest, WrittenValuesReachTheFileWhenSaved) {
    ASSERT_TRUE(props.CreateFProp(path));
    bool bDel = false;
    EXPECT_TRUE(props.WriteFProp("Custom", " WST ", Variant("S355J2"), 0, bDel));
    EXPECT_TRUE(props.WriteFProp(" Custom", "Länge ", Variant("1250,5"), 1, bDel));
    EXPECT_TRUE(props.WriteFProp("Custom", "Geprüft", Variant(int32_t(1)), 11, bDel));
    EXPECT_FALSE(bDel);
    // Nothing is in the file before the save.
    EXPECT_EQ(inFile("Custom", "WST"), Variant("S235JR"));

    props.TerminateFProp(true);
    EXPECT_FALSE(props.FileOpen());
    EXPECT_TRUE(seams.messages.empty());
    EXPECT_EQ(inFile("Custom", "WST"), Variant("S355J2"));
    EXPECT_EQ(inFile("Custom", "Länge"), Variant(1250.5));
    EXPECT_EQ(inFile("Custom", "Geprüft"), Variant(true));
}

TEST_F(SEPropclsFileTest, WriteFPropIsTrueWhenNothingCanBeWritten) {
    ASSERT_TRUE(props.CreateFProp(path));
    bool bDel = false;
    // A set that does not exist, a set that takes no new properties, a value
    // that does not convert, a change of kind that the file refuses.
    EXPECT_TRUE(props.WriteFProp("Eigene", "WST", Variant("x"), 0, bDel));
    EXPECT_TRUE(props.WriteFProp("SummaryInformation", "Neu", Variant("x"), 0, bDel));
    EXPECT_TRUE(props.WriteFProp("Custom", "Neu", Variant("abc"), 1, bDel));
    EXPECT_TRUE(props.WriteFProp("Custom", "WST", Variant(int32_t(3)), 1, bDel));
    EXPECT_TRUE(props.ReadFProp("Custom", "Neu").isEmpty());
    EXPECT_EQ(props.ReadFProp("Custom", "WST"), Variant("S235JR"));
    EXPECT_TRUE(seams.messages.empty());
}

TEST_F(SEPropclsFileTest, WriteFPropAssignsThroughThePropertysAssignMethod) {
    ASSERT_TRUE(props.CreateFProp(path));
    // The assign method (method 3) refuses once: that failure is ignored and
    // the value stays; nothing else may assign it behind its back.
    standin::Fault refused;
    refused.code = automation::E_ACCESSDENIED;
    Faults::ArmKind(QStringLiteral("FileProperty"), seid::FileProperty::SetValue, refused);
    bool bDel = false;
    EXPECT_TRUE(props.WriteFProp("Custom", "WST", Variant("S355J2"), 0, bDel));
    EXPECT_EQ(Faults::Pending(), 0);
    EXPECT_EQ(props.ReadFProp("Custom", "WST"), Variant("S235JR"));

    EXPECT_TRUE(props.WriteFProp("Custom", "WST", Variant("S355J2"), 0, bDel));
    EXPECT_EQ(props.ReadFProp("Custom", "WST"), Variant("S355J2"));
}

struct DeleteCase {
    const char* label;
    const char* set;
    const char* name;
    const char* wst; ///< WST in the file afterwards; "" when gone
    bool neuInFile;  ///< whether a property "Neu" was added
};

class SEPropclsWriteDelete : public SEPropclsFileTest,
                             public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(SEPropclsWriteDelete, DeletesOnlyForTheExactSetName) {
    const DeleteCase& c = GetParam();
    ASSERT_TRUE(props.CreateFProp(path));
    bool bDel = true;
    EXPECT_TRUE(props.WriteFProp(QString::fromUtf8(c.set), QString::fromUtf8(c.name),
                                 Variant("S355"), 0, bDel));
    EXPECT_TRUE(bDel);
    props.TerminateFProp(true);
    const Variant wst = inFile("Custom", "WST");
    if (*c.wst == '\0') {
        EXPECT_TRUE(wst.isEmpty());
    } else {
        EXPECT_EQ(wst, Variant(c.wst));
    }
    EXPECT_EQ(!inFile("Custom", "Neu").isEmpty(), c.neuInFile);
    EXPECT_EQ(inFile("Custom", "GEW"), Variant(0.785));
}

INSTANTIATE_TEST_SUITE_P(
    SetNames, SEPropclsWriteDelete,
    ::testing::Values(DeleteCase{"CustomDeletes", "Custom", " WST ", "", false},
                      // The untrimmed name must be exactly "Custom": the value is written.
                      DeleteCase{"BlankBeforeCustomWrites", " Custom", "WST", "S355", false},
                      DeleteCase{"OtherCaseWrites", "custom", "WST", "S355", false},
                      // Nothing to delete, and nothing is added either.
                      DeleteCase{"MissingPropertyNothing", "Custom", "Neu", "S235JR", false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(SEPropclsFileTest, RemoveFPropDeletesOnlyFromCustom) {
    ASSERT_TRUE(props.CreateFProp(path));
    // The stand-in would delete here ("custom" is its editable set); the
    // class must not even try.
    props.RemoveFProp("custom", "WST");
    props.RemoveFProp(" Custom", "WST");
    props.RemoveFProp("SummaryInformation", "Title");
    EXPECT_EQ(props.ReadFProp("Custom", "WST"), Variant("S235JR"));
    EXPECT_EQ(props.ReadFProp("SummaryInformation", "Title"), Variant("Winkel"));

    props.RemoveFProp("Custom", "  WST ");
    props.RemoveFProp("Custom", "Farbe");
    EXPECT_TRUE(props.ReadFProp("Custom", "WST").isEmpty());
    props.TerminateFProp(true);
    EXPECT_TRUE(inFile("Custom", "WST").isEmpty());
    EXPECT_EQ(inFile("Custom", "GEW"), Variant(0.785));
}

TEST_F(SEPropclsFileTest, TerminateWithoutSaveReleasesWithoutSaving) {
    ASSERT_TRUE(props.CreateFProp(path));
    const auto component = standin::FilePropertySets::LastCreated();
    ASSERT_TRUE(component);
    bool bDel = false;
    props.WriteFProp("Custom", "WST", Variant("S355"), 0, bDel);
    props.TerminateFProp(false);
    EXPECT_FALSE(props.FileOpen());
    EXPECT_EQ(component->CallCount(seid::FileProperties::Save), 0);
    EXPECT_EQ(inFile("Custom", "WST"), Variant("S235JR"));
    EXPECT_TRUE(seams.messages.empty());
}

TEST_F(SEPropclsFileTest, FailedSaveShowsTheMessageAndKeepsTheFileOpen) {
    ASSERT_TRUE(props.CreateFProp(path));
    bool bDel = false;
    props.WriteFProp("Custom", "WST", Variant("S355"), 0, bDel);
    standin::Fault denied;
    denied.code = automation::E_ACCESSDENIED;
    Faults::ArmKind(QStringLiteral("FilePropertySets"), seid::FileProperties::Save, denied);

    props.TerminateFProp(true);
    ASSERT_EQ(seams.messages.size(), 1u);
    EXPECT_EQ(seams.messages[0].text, kNotSaved);
    EXPECT_EQ(seams.messages[0].caption, AppTitle);
    EXPECT_EQ(seams.messages[0].icon, MsgIcon::None);
    EXPECT_TRUE(props.FileOpen());

    // Still held, so a second attempt can save.
    props.TerminateFProp(true);
    EXPECT_EQ(seams.messages.size(), 1u);
    EXPECT_FALSE(props.FileOpen());
    EXPECT_EQ(inFile("Custom", "WST"), Variant("S355"));
}

TEST_F(SEPropclsFileTest, ClosedStateChangesNothing) {
    bool bDel = true;
    EXPECT_TRUE(props.ReadFProp("Custom", "WST").isEmpty());
    EXPECT_TRUE(props.WriteFProp("Custom", "WST", Variant("S355"), 0, bDel));
    props.RemoveFProp("Custom", "WST");
    EXPECT_NO_THROW(props.ReadAllFProps());
    props.TerminateFProp(false);
    EXPECT_TRUE(seams.messages.empty());
    EXPECT_EQ(inFile("Custom", "WST"), Variant("S235JR"));

    // Nothing to save: the message box.
    props.TerminateFProp(true);
    ASSERT_EQ(seams.messages.size(), 1u);
    EXPECT_EQ(seams.messages[0].text, kNotSaved);

    // Closed again after a successful close.
    ASSERT_TRUE(props.CreateFProp(path));
    props.TerminateFProp(false);
    EXPECT_TRUE(props.ReadFProp("Custom", "WST").isEmpty());
}

TEST_F(SEPropclsFileTest, ReadAllFPropsVisitsEveryPropertyAndIgnoresFailures) {
    ASSERT_TRUE(props.CreateFProp(path));
    // One failing number read per property of the file (three): all are
    // used up only when the walk reached every property and went on.
    standin::Fault failing;
    failing.times = 3;
    Faults::ArmKind(QStringLiteral("FileProperty"), seid::FileProperty::Id, failing);
    EXPECT_NO_THROW(props.ReadAllFProps());
    EXPECT_EQ(Faults::Pending(), 0);
    EXPECT_TRUE(props.FileOpen());
    EXPECT_TRUE(seams.messages.empty());
}

} // namespace
