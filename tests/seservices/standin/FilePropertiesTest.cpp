// Tests of the stand-in's file-properties component on JSON document files:
// created through the running-object lookup, opened, read by name and by
// position from 0, changed, committed and saved into the file.
#include "seservices/standin/FileProperties.h"
#include "seservices/automation/DispIds.h"
#include "seservices/standin/Session.h"
#include "seservices/standin/SessionJson.h"
#include "tests/seservices/standin/StandinTestHelpers.h"

#include "tests/support/TestSupport.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace automation;
using namespace standin;
using standintest::codeOf;

namespace {

// Document file with two property sets, SummaryInformation at position 0 and Custom at position 1.
// The tests write it to disk, open it with the component, change it in memory and look at the file
// again. The models entry lies outside the properties and shows whether saving keeps content that
// the component does not manage.
const QByteArray kFile = R"({
  "name": "Rohr.par", "type": "part",
  "properties": [
    {"name": "SummaryInformation", "properties": [{"name": "Title", "value": "Rohr"}]},
    {"name": "Custom", "properties": [{"name": "WST", "value": "S235JR"}]}],
  "models": [{"volume": 0.0002}]
})";

class StandinFileProperties : public ::testing::Test {
protected:
    testsupport::SeamRecorder seams;
    SessionScope session;
    // Initialised from seams, so seams has to be declared before it.
    QString path = seams.file("Rohr.par");
    ObjectPtr component;

    // The file must exist before Open, and the component can be created only while the session is
    // alive. Each test thus starts with an opened component and a fresh copy of the file.
    void SetUp() override {
        seams.writeFile("Rohr.par", kFile);
        component = RunningObjects::CreateObject(seid::FileProperties::ProgId);
        Call(component, seid::FileProperties::Open, {path});
    }
};

TEST_F(StandinFileProperties, ReadsSetsAndPropertiesFromZero) {
    EXPECT_EQ(Get(component, seid::FileProperties::Count).toLong(), 2);
    // Positions start at 0 here, unlike the selection and command-bar controls, which start at 1:
    // item 1 is the second set, Custom.
    const ObjectPtr custom = GetObject(component, seid::FileProperties::Item, {int32_t(1)});
    EXPECT_EQ(Get(custom, "Name").toText(), "Custom");
    EXPECT_EQ(Get(custom, "Count").toLong(), 1);
    const ObjectPtr byPosition = GetObject(custom, "Item", {int32_t(0)});
    EXPECT_EQ(Get(byPosition, seid::FileProperty::Name).toText(), "WST");
    const ObjectPtr byName = GetObject(custom, seid::FilePropertySet::Item, {"WST"});
    EXPECT_EQ(Get(byName, seid::FileProperty::Value).toText(), "S235JR");
    EXPECT_GE(Get(byName, seid::FileProperty::Id).toLong(), 2);
    EXPECT_EQ(FilePropertySets::LastCreated(), component);
}

TEST_F(StandinFileProperties, SaveWritesChangesIntoTheFileAndKeepsTheRest) {
    const ObjectPtr custom = GetObject(component, seid::FileProperties::Item, {"Custom"});
    const ObjectPtr wst = GetObject(custom, seid::FilePropertySet::Item, {"WST"});
    Call(wst, seid::FileProperty::SetValue, {"S275JR"}); // method 3 assigns
    EXPECT_EQ(Get(wst, seid::FileProperty::Value).toText(), "S275JR");
    // Overwrites the value that SetValue has just assigned, so S355J2, not S275JR, must be found
    // in the file.
    Put(wst, seid::FileProperty::Value, "S355J2");
    Call(custom, seid::FilePropertySet::Add, {"GEW", 1.5});
    // The set is saved first and the component second; the file is examined after both calls.
    Call(custom, seid::FilePropertySet::Save);
    Call(component, seid::FileProperties::Save);

    const QJsonObject file = ReadJsonFile(path);
    // The one model is still there, so saving changed the properties without dropping the rest of
    // the document.
    EXPECT_EQ(file.value("models").toArray().size(), 1);
    // A second component reads from the file, so the values below cannot come from the first one's
    // memory.
    auto component2 = RunningObjects::CreateObject(seid::FileProperties::ProgId);
    Call(component2, seid::FileProperties::Open, {path});
    const ObjectPtr reread = GetObject(component2, seid::FileProperties::Item, {"Custom"});
    EXPECT_EQ(
        Get(GetObject(reread, seid::FilePropertySet::Item, {"WST"}), seid::FileProperty::Value)
            .toText(),
        "S355J2");
    EXPECT_DOUBLE_EQ(
        Get(GetObject(reread, seid::FilePropertySet::Item, {"GEW"}), seid::FileProperty::Value)
            .toDouble(),
        1.5);
}

TEST_F(StandinFileProperties, DeleteOnlyInCustomAndNothingReachesTheFileWithoutSave) {
    const ObjectPtr summary = GetObject(component, seid::FileProperties::Item, {int32_t(0)});
    // Properties outside Custom cannot be deleted: removing Title from SummaryInformation fails.
    EXPECT_EQ(codeOf([&] {
                  Call(GetObject(summary, seid::FilePropertySet::Item, {"Title"}),
                       seid::FileProperty::Delete);
              }),
              E_FAIL);
    const ObjectPtr custom = GetObject(component, seid::FileProperties::Item, {"Custom"});
    Call(GetObject(custom, seid::FilePropertySet::Item, {"WST"}), seid::FileProperty::Delete);
    // The deletion shows in memory at once, taking the count from 1 to 0, although the file still
    // has WST.
    EXPECT_EQ(Get(custom, seid::FilePropertySet::Count).toLong(), 0);
    Call(component, seid::FileProperties::Close);
    // Closing without Save discards the deletion. Both sides are compared as parsed JSON, so
    // layout and key order do not matter.
    EXPECT_EQ(ReadJsonFile(path), QJsonDocument::fromJson(kFile).object());
    // After Close there is no open file left to save, so Save fails instead of doing nothing.
    EXPECT_EQ(codeOf([&] { Call(component, seid::FileProperties::Save); }), E_FAIL);
}

TEST_F(StandinFileProperties, OpenFailsForMissingOrBrokenFiles) {
    // Uses a new component, because the one from the fixture already has a file open.
    const ObjectPtr other = RunningObjects::CreateObject(seid::FileProperties::ProgId);
    EXPECT_EQ(codeOf([&] { Call(other, seid::FileProperties::Open, {seams.file("fehlt.par")}); }),
              STG_E_FILENOTFOUND);
    EXPECT_EQ(codeOf([&] { Call(other, seid::FileProperties::Open, {QString()}); }),
              STG_E_FILENOTFOUND);
    seams.writeFile("kaputt.par", "{ nein");
    EXPECT_EQ(codeOf([&] { Call(other, seid::FileProperties::Open, {seams.file("kaputt.par")}); }),
              E_FAIL);
    // A failed Open leaves the component without a file, and Count then fails rather than
    // returning 0.
    EXPECT_EQ(codeOf([&] { Get(other, seid::FileProperties::Count); }), E_FAIL);
}

TEST_F(StandinFileProperties, SaveIntoAFolderThatWentFailsWithAccessDenied) {
    // Has its own folder, because the test deletes it while the component is still open.
    QTemporaryDir dir;
    const QString gone = dir.filePath("Weg.par");
    {
        // The inner scope destroys f, which flushes and closes the file before the component opens
        // it.
        QFile f(gone);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kFile);
    }
    const ObjectPtr other = RunningObjects::CreateObject(seid::FileProperties::ProgId);
    Call(other, seid::FileProperties::Open, {gone});
    dir.remove();
    // Open succeeded earlier, so the error arises only when Save tries to write into the removed
    // folder.
    EXPECT_EQ(codeOf([&] { Call(other, seid::FileProperties::Save); }), E_ACCESSDENIED);
}

} // namespace
