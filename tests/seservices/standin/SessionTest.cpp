// Tests of the stand-in's session files: the demo sessions load and write back
// unchanged, and a session changed through the automation layer, saved and
// loaded again has the same state.
#include "seservices/standin/Session.h"
#include "seservices/automation/DispIds.h"

#include "tests/seservices/standin/StandinTestHelpers.h"
#include "tests/support/DiskFaults.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace automation;
using namespace standin;

namespace {

/// Where `part` holds something that `whole` does not hold the same way (a
/// key missing or a value different; arrays element by element), or empty.
QString notContained(const QJsonValue& part, const QJsonValue& whole, const QString& where) {
    // Objects are compared in one direction only: keys that just `whole` has are passed over.
    // {"a": 1} is contained in {"a": 1, "b": 2}, but not the other way round.
    if (part.isObject() && whole.isObject()) {
        const QJsonObject p = part.toObject();
        const QJsonObject w = whole.toObject();
        for (auto it = p.begin(); it != p.end(); ++it) {
            // Checked before the value is taken, because value() gives an undefined value for a
            // missing key and the result would then read as a changed value instead of a missing
            // one.
            if (!w.contains(it.key())) {
                return where + "." + it.key() + " fehlt";
            }
            // The recursion lengthens the path at each level and the first difference ends the
            // search, so the result names the innermost place, for example
            // "Datei.documents[0].name: anderer Wert".
            const QString inner =
                notContained(it.value(), w.value(it.key()), where + "." + it.key());
            if (!inner.isEmpty()) {
                return inner;
            }
        }
        return {};
    }
    if (part.isArray() && whole.isArray()) {
        const QJsonArray p = part.toArray();
        const QJsonArray w = whole.toArray();
        // Unlike an object, an array must match in length and order, since entries have no key to
        // find them by. The check also keeps w[i] within range in the loop below.
        if (p.size() != w.size()) {
            return where + ": andere Anzahl";
        }
        for (qsizetype i = 0; i < p.size(); ++i) {
            const QString inner = notContained(p[i], w[i], where + QStringLiteral("[%1]").arg(i));
            if (!inner.isEmpty()) {
                return inner;
            }
        }
        return {};
    }
    // Reached by plain values and by two values of different kinds, such as an object against an
    // array. Both cases end in the same comparison, which takes the JSON type into account: 1 and
    // "1" differ.
    return part == whole ? QString() : where + ": anderer Wert";
}

// The parameter is a file name inside demo/. That folder is given relative to the working
// directory, so the tests must be started from the directory that holds it.
class StandinDemoSession : public ::testing::TestWithParam<const char*> {};

TEST_P(StandinDemoSession, LoadsAndWritesBackUnchanged) {
    const QString path = QStringLiteral("demo/") + QLatin1String(GetParam());
    // The returned application is not needed here: the session is held statically, and ToJson
    // below writes whichever session is current.
    Session::Load(path);
    const QJsonObject first = Session::ToJson();
    // Everything the file says was read: a key the loader passed over, or a
    // value it changed, would be missing from what the session writes.
    EXPECT_EQ(notContained(ReadJsonFile(path), first, QStringLiteral("Datei")), QString());
    // The written form is fed back in and must now come out exactly the same, in both directions.
    // The check above allows extra keys in the output; this one shows that those too are read and
    // written alike.
    Session::Start(first);
    EXPECT_EQ(Session::ToJson(), first);
    Session::Stop();
}

INSTANTIATE_TEST_SUITE_P(Files, StandinDemoSession,
                         ::testing::Values("sitzung-teil.json", "sitzung-blech.json",
                                           "sitzung-baugruppe.json"),
                         [](const auto& info) {
                             // "sitzung-" has 8 characters and ".json" has 5, hence 13.
                             // "sitzung-teil.json" has 17 characters, so substr(8, 4) gives
                             // "teil". The cut is needed because googletest accepts neither
                             // hyphens nor dots in a parameter name; a new file must follow the
                             // same naming pattern.
                             std::string name = info.param;
                             return name.substr(8, name.size() - 13); // "sitzung-" ... ".json"
                         });

// A plain TEST can share the suite name with the parameterized tests, because those run under the
// prefix "Files/".
TEST(StandinDemoSession, AssemblyHoldsThePartAndTheSheetWithOneSelected) {
    const ApplicationPtr app = Session::Load("demo/sitzung-baugruppe.json");
    const ObjectPtr assembly = GetObject(app, seid::Application::ActiveDocument);
    EXPECT_EQ(Get(app, seid::Application::ActiveDocumentType).toLong(), secode::DocumentAssembly);
    // The selected item is used only for its name, which is then the key into the occurrences.
    // This ties selection, occurrence and document together: a selection naming no occurrence
    // would fail at the lookup.
    const ObjectPtr selected = GetObject(GetObject(assembly, seid::Document::SelectSet),
                                         seid::SelectSet::Item, {int16_t(1)});
    const ObjectPtr part = GetObject(GetObject(GetObject(assembly, seid::Document::Occurrences),
                                               seid::Occurrences::Item, {Get(selected, "Name")}),
                                     seid::Occurrence::OccurrenceDocument);
    EXPECT_EQ(Get(part, "Type").toLong(), secode::DocumentPart);
    // The sheet is reached by its document name, not through the assembly. Count covers variables
    // and leaves dimensions out, so 6 is not the length of the whole table.
    EXPECT_EQ(Get(GetObject(Session::Resolve("doc:Blech.psm"), "Variables"), "Count").toLong(), 6);
    Session::Stop();
}

/// Changes made through the automation layer, as the program makes them.
void changeThroughAutomation(const ApplicationPtr& app, const QString& bitmap) {
    // The sheet is reached through its occurrence in the active assembly and the part directly by
    // path, so both ways to a document are used before the session is written.
    const ObjectPtr assembly = GetObject(app, seid::Application::ActiveDocument);
    const ObjectPtr occurrence = GetObject(GetObject(assembly, seid::Document::Occurrences),
                                           seid::Occurrences::Item, {"Blech.psm:1"});
    const ObjectPtr sheet = GetObject(occurrence, seid::Occurrence::OccurrenceDocument);
    const ObjectPtr part = Session::Resolve("doc:Rohr.par");

    // Document properties.
    const ObjectPtr custom =
        GetObject(GetObject(part, "Properties"), seid::PropertySets::Item, {"Custom"});
    // Text, a floating-point number and a date are used on purpose: JSON has no date type, so the
    // session file has to keep the type along with the value. The round trip test reads all three
    // back.
    Call(custom, seid::PropertySet::Add, {"WST", "P235TR1"});
    Call(custom, seid::PropertySet::Add, {"GEW", 1.994});
    Call(custom, seid::PropertySet::Add, {"FRD", QDateTime(QDate(2021, 3, 15), QTime(0, 0))});
    Call(custom, seid::PropertySet::Save);

    // Dimensions linked to new variables, the length dimension renamed.
    const ObjectPtr variables = GetObject(part, "Variables");
    // The variable starts from the text "100" and gets its real value by the put that follows. It
    // has to exist under this name before the Edit call below can link to it.
    const ObjectPtr diameter =
        AsObject(Call(variables, seid::Variables::Add, {"Durchmesser", "100", 1}));
    Put(diameter, seid::Variable::Value, 0.0424);
    // From here V101 takes its value from Durchmesser, so the file must keep the link and not just
    // the number 0.0424 that it currently yields.
    Call(variables, seid::Variables::Edit, {"V101", "Durchmesser"});
    const ObjectPtr length = GetObject(variables, seid::Variables::Item, {"V103"});
    // The rename changes the table name only. The pointer still leads to the same dimension, so
    // the next two puts need no new lookup, while later lookups must use "Länge".
    Put(length, seid::Dimension::VariableTableName, "Länge");
    // An empty marker is a value of its own: after loading it has to be empty again and must not
    // fall back to an earlier text.
    Put(length, seid::Dimension::Marker, "");
    Put(length, "Value", 1.25);

    // Stock attribute set, the fixed element.
    const ObjectPtr feature = Session::Resolve("doc:Rohr.par/Models(1)/Features(1)");
    const ObjectPtr set =
        GetObject(GetObject(feature, seid::Feature::AttributeSets), 0, {"Stelvarn"});
    // Member 0 is the default member of an automation object, here the lookup of an attribute by
    // name. The set and both attributes must already be in the demo file, because nothing is added
    // here.
    Put(GetObject(set, 0, {"IsFixed"}), seid::Attribute::Value, true);
    Put(GetObject(set, 0, {"Default"}), seid::Attribute::Value, int32_t(102));
    // GetProfiles returns its result through its arguments: the array with ten slots is handed in,
    // filled by the call and read from profiles[1] afterwards. A temporary argument list would
    // lose the result.
    std::vector<Variant> profiles{int32_t(0), Variant(std::vector<Variant>(10))};
    CallRef(feature, seid::Feature::GetProfiles, profiles);
    const ObjectPtr profile = AsObject(profiles[1].array()[0]);
    // Indexes count from 1 in the automation layer. The same element is items.at(0) when the round
    // trip test reads it directly.
    const ObjectPtr element = GetObject(GetObject(profile, seid::Profile::Elements2d),
                                        seid::Elements2d::Item, {int16_t(1)});
    // The first value becomes the element's X and the second its Y. They differ so that a swap on
    // saving or loading would show.
    std::vector<Variant> offsets{-0.02, -0.05};
    CallRef(element, seid::Element2d::Place, offsets);
    Put(element, seid::Element2d::Length, 0.1);
    // Counted by the profile: the round trip test expects exactly one completion, so a second End
    // call here would have to be matched there.
    Call(profile, seid::Profile::End, {1});
    // The relation refers to the element itself. After loading it must again lead to the very
    // element in the profile's list and not to a copy with equal values.
    Call(GetObject(profile, seid::Profile::Relations2d), seid::Relations2d::AddFix,
         {ToVariant(element)});
    Call(Session::Resolve("doc:Rohr.par/Models(1)"), seid::Model::Recompute);

    // Density and physical properties.
    std::vector<Variant> fields(13, Variant(0.0));
    // The first field carries the density into the call; the model keeps it and works out its mass
    // from it. The other twelve are passed as 0.0.
    fields[0] = 7850.0;
    CallRef(Session::Resolve("doc:Rohr.par/Models(1)"), seid::Model::ComputePhysicalProperties,
            fields);

    // Sheet metal: bend values and the property table.
    const ObjectPtr sheetVariables = GetObject(sheet, "Variables");
    // The formula of MaterialThickness_ is the name of another variable. The new value is put on
    // that variable, and MaterialThickness_ then yields 0.003 because it follows it.
    const QString target =
        Get(GetObject(sheetVariables, seid::Variables::Item, {"MaterialThickness_"}), "Formula")
            .toText();
    Put(GetObject(sheetVariables, seid::Variables::Item, {target}), "Value", 0.003);
    const ObjectPtr table = GetObject(sheet, "PropertyTableDefinitions", {int16_t(1)});
    Put(GetObject(GetObject(table, seid::PropertyTableDefinition::Properties), 0, {int16_t(1)}),
        seid::TableProperty::Value, int32_t(405));
    const ObjectPtr partTable =
        AsObject(Call(GetObject(part, "PropertyTableDefinitions"), "Add", {"Neu"}));
    // Name and type of the new property, passed by reference. The call returns the property, which
    // gets its value in the same statement.
    std::vector<Variant> add{"Wert", int32_t(1)};
    Put(AsObject(CallRef(GetObject(partTable, seid::PropertyTableDefinition::Properties),
                         seid::TableProperties::Add, add)),
        seid::TableProperty::Value, 2.5);

    // The installed button.
    const ObjectPtr environment = GetObject(GetObject(app, seid::Application::Environments), 0,
                                            {Get(app, seid::Application::ActiveEnvironment)});
    // The bar goes into the environment that is active now. With an assembly active that is the
    // one named Assembly, which the round trip test uses in its path.
    const ObjectPtr bar = AsObject(Call(GetObject(environment, seid::Environment::CommandBars),
                                        seid::CommandBars::Add, {"VOLX", 5}));
    const ObjectPtr button =
        AsObject(Call(GetObject(bar, seid::CommandBar::Controls), seid::Controls::Add, {2}));
    Put(button, seid::Button::MacroText, "C:\\Tools\\Stelvarn");
    // Only the first switch is set. The round trip test expects the second one to be off, so
    // mixing up the two in the file would be noticed.
    Put(button, seid::Button::Switch1, true);
    // The argument is passed by reference and therefore needs a vector that outlives the
    // expression. What the session keeps and gives back is this path.
    std::vector<Variant> picture{bitmap};
    CallRef(button, seid::Button::LoadPicture, picture);

    // The batch flag left on.
    Put(app, seid::Application::DelayCompute, true);

    // Another selection.
    std::dynamic_pointer_cast<Document>(assembly)->Select(
        {std::dynamic_pointer_cast<Document>(assembly)->ReferenceTo("Blech.psm:1")});
}

TEST(StandinSessionFile, RoundTripKeepsEveryChange) {
    testsupport::SeamRecorder seams;
    // The content is just the two letters "BM", as the checks below compare the path of the
    // picture and not its pixels.
    seams.writeFile("Stelvarn.bmp", "BM");
    const ApplicationPtr app = Session::Load("demo/sitzung-baugruppe.json");
    changeThroughAutomation(app, seams.file("Stelvarn.bmp"));
    // Taken before Save, so that the comparison does not depend on anything saving might do to the
    // session.
    const QJsonObject changed = Session::ToJson();
    const QString path = seams.file("sitzung.json");
    Session::Save(path);

    // This replaces the current session. Pointers from `app` belong to the former one, so
    // everything below is looked up again; a check through an old pointer would prove nothing
    // about the file.
    const ApplicationPtr again = Session::Load(path);
    // Covers everything ToJson writes, but a state missing from its output would be missing from
    // both sides and pass unnoticed. That is why the changes are also read one by one below.
    EXPECT_EQ(Session::ToJson(), changed);

    // Spot checks through the automation layer after loading again.
    const ObjectPtr part = Session::Resolve("doc:Rohr.par");
    const ObjectPtr custom = GetObject(GetObject(part, "Properties"), 0, {"Custom"});
    EXPECT_EQ(Get(GetObject(custom, 0, {"WST"}), seid::Property::Value).toText(), "P235TR1");
    EXPECT_EQ(Get(GetObject(custom, 0, {"FRD"}), seid::Property::Value).type(),
              Variant::Type::Date);
    const ObjectPtr variables = GetObject(part, "Variables");
    // This put comes after the comparison of the whole session because it changes the state. V101
    // giving 0.0483 instead of the saved 0.0424 shows that the link was restored and not only the
    // number.
    Put(GetObject(variables, 0, {"Durchmesser"}), "Value", 0.0483);
    EXPECT_DOUBLE_EQ(Get(GetObject(variables, 0, {"V101"}), seid::Dimension::Value).toDouble(),
                     0.0483);
    EXPECT_DOUBLE_EQ(Get(GetObject(variables, 0, {"Länge"}), "Value").toDouble(), 1.25);
    // A path step with # picks the member by its dispatch id instead of its name; the parentheses
    // after Item hold the key.
    const ObjectPtr set =
        Session::Resolve("doc:Rohr.par/Models(1)/Features(1)/#65529/Item(Stelvarn)");
    EXPECT_EQ(Get(GetObject(set, 0, {"Default"}), seid::Attribute::Value), Variant(int32_t(102)));
    EXPECT_EQ(Get(GetObject(set, 0, {"IsFixed"}), seid::Attribute::Value), Variant(true));
    const auto model = std::dynamic_pointer_cast<Model>(Session::Resolve("doc:Rohr.par/Models(1)"));
    EXPECT_DOUBLE_EQ(model->Density(), 7850.0);
    // The volume 0.000254 times the density 7850 is 1.9939. The expectation uses the product,
    // since the rounded 1.994 stored as GEW would not be equal.
    EXPECT_DOUBLE_EQ(model->Mass(), 0.000254 * 7850.0); // volume of the demo part
    const ObjectPtr sheetVariables = Session::Resolve("doc:Blech.psm/Variables");
    EXPECT_DOUBLE_EQ(Get(GetObject(sheetVariables, 0, {"MaterialThickness_"}), "Value").toDouble(),
                     0.003);
    // The selection was changed to a reference to the occurrence, so the loaded item must have the
    // type of a reference and not that of an occurrence.
    const ObjectPtr selected = Session::Resolve("active/#39/Item(1)");
    EXPECT_EQ(Get(selected, "Type").toLong(), secode::ObjectReference);
    const ObjectPtr bar = Session::Resolve("app/Environments(Assembly)/#8/Item(VOLX)");
    EXPECT_EQ(
        Get(GetObject(GetObject(bar, seid::CommandBar::Controls), 0, {1}), seid::Button::MacroText)
            .toText(),
        "C:\\Tools\\Stelvarn");

    // Every other change came back too, not only into the same text.
    EXPECT_EQ(Get(GetObject(custom, 0, {"GEW"}), seid::Property::Value), Variant(1.994));
    EXPECT_EQ(Get(GetObject(variables, 0, {"Länge"}), seid::Dimension::Marker).toText(), "");
    const auto feature =
        std::dynamic_pointer_cast<Feature>(Session::Resolve("doc:Rohr.par/Models(1)/Features(1)"));
    ASSERT_TRUE(feature);
    const ProfilePtr profile = feature->Profiles().at(0);
    const Element2dPtr element = profile->Elements()->items.at(0);
    EXPECT_DOUBLE_EQ(element->X(), -0.02);
    EXPECT_DOUBLE_EQ(element->Y(), -0.05);
    EXPECT_DOUBLE_EQ(element->Length(), 0.1);
    EXPECT_EQ(profile->Completions(), 1);
    // An assertion, because the next line indexes the list and must not run when it is empty.
    ASSERT_EQ(profile->Relations()->items.size(), 1u);
    // Compares pointers: the relation must share the element with the profile.
    EXPECT_EQ(profile->Relations()->items[0]->Element(), element);
    EXPECT_EQ(model->Recomputes(), 1);
    const auto sheet = again->FindDocument("Blech.psm");
    // The value was put as the number 405 and is expected as text, so this property keeps its own
    // type and converts what it is given.
    EXPECT_EQ(sheet->PropertyTables()->items.at(0)->Properties()->items.at(0)->Value(),
              Variant("405"));
    const auto added = again->FindDocument("Rohr.par")->PropertyTables()->Find("Neu");
    ASSERT_TRUE(added);
    EXPECT_EQ(added->Properties()->Find("Wert")->Type(), 1);
    // Unlike the value above, this one stays a number, so the kind of the value has to survive the
    // file as well.
    EXPECT_EQ(added->Properties()->Find("Wert")->Value(), Variant(2.5));
    const auto button = std::dynamic_pointer_cast<CommandBar>(bar)->ControlList()->items.at(0);
    EXPECT_EQ(button->Type(), 2);
    EXPECT_TRUE(button->Switch1());
    EXPECT_FALSE(button->Switch2());
    EXPECT_EQ(button->Picture(), seams.file("Stelvarn.bmp"));
    EXPECT_TRUE(again->DelayCompute());
    Session::Stop();
}

class StandinSessionOnFullDisk : public ::testing::TestWithParam<testsupport::FullDiskKind> {};

TEST_P(StandinSessionOnFullDisk, SaveFailsAndTheOldFileStaysWhole) {
    testsupport::SeamRecorder seams;
    testsupport::FullDisk disk(GetParam());
    // A kind of full disk that this machine cannot provide skips the test with its reason and does
    // not count as a failure.
    if (!disk.unavailable().isEmpty()) {
        GTEST_SKIP() << disk.unavailable().toStdString();
    }
    QFile demo("demo/sitzung-baugruppe.json");
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    // Kept as raw bytes, because the final check is about the file on disk and not about equal
    // JSON.
    const QByteArray before = demo.readAll();
    const QString path = disk.file("sitzung.json");
    {
        // The inner block closes the file, which flushes the buffered bytes. Without it Load could
        // read a shorter file.
        QFile copy(path);
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        ASSERT_EQ(copy.write(before), before.size());
    }
    // Loading and copying have to come before the disk is filled: the old file must be complete,
    // and only the save may fail.
    Session::Load(path);
    disk.Fill();
    // Stays empty when Save does not throw, and the check for the message below then fails. No
    // separate failure call is needed.
    QString error;
    try {
        Session::Save(path);
    } catch (const SessionError& e) {
        error = e.Description();
    }
    // The disk is freed and the session stopped before the assertions, since a failing one leaves
    // the test at once and would skip this.
    disk.Free();
    Session::Stop();

    // Only the beginning is compared; whatever follows it in the message is left open.
    EXPECT_TRUE(error.startsWith(path + ": Datei kann nicht geschrieben werden"))
        << error.toStdString();
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
}

INSTANTIATE_TEST_SUITE_P(Kinds, StandinSessionOnFullDisk,
                         ::testing::Values(testsupport::FullDiskKind::Tmpfs,
                                           testsupport::FullDiskKind::FileSizeLimit),
                         [](const auto& info) {
                             return info.param == testsupport::FullDiskKind::Tmpfs
                                        ? "Tmpfs"
                                        : "FileSizeLimit";
                         });

TEST(StandinSessionFile, OnlyRegularFilesOfBoundedSizeAreRead) {
    testsupport::SeamRecorder seams;
    const QString fifo = seams.file("sitzung.fifo");
    // Opening a FIFO for reading blocks until a writer appears. A loader that opened the path
    // before looking at its kind would hang here instead of failing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString large = seams.file("gross.json");
    {
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte over the limit is the nearest size that must be refused.
        ASSERT_TRUE(file.resize(MaxJsonFileBytes + 1)); // sparse: no disk taken
    }
    // The first three are refused for their kind: a pipe, a device that delivers bytes without
    // end, and a folder. The last is a regular file and so gets as far as the size check.
    const std::vector<std::pair<QString, QString>> cases = {
        {fifo, fifo + ": keine gewöhnliche Datei"},
        {QStringLiteral("/dev/zero"), QStringLiteral("/dev/zero: keine gewöhnliche Datei")},
        {seams.folder(), seams.folder() + ": keine gewöhnliche Datei"},
        {large, large + ": Datei zu groß (höchstens 16 MiB)"},
    };
    for (const auto& [path, expected] : cases) {
        try {
            Session::Load(path);
            // Records the failure and goes on, so one case that loads does not hide the others.
            ADD_FAILURE() << "loaded " << path.toStdString();
        } catch (const SessionError& e) {
            EXPECT_EQ(e.Description(), expected);
        }
    }
    // A refused file must leave no session behind, not even a partly built one.
    EXPECT_EQ(Session::Current(), nullptr);
}

TEST(StandinSessionFile, MissingOrBrokenFileFailsWithItsName) {
    testsupport::SeamRecorder seams;
    // For the missing file only the kind of the exception is checked; the name in the message is
    // checked with the broken file.
    EXPECT_THROW(Session::Load(seams.file("fehlt.json")), SessionError);
    // The text ends inside the array, so the file can be read but not parsed.
    seams.writeFile("kaputt.json", "{\"documents\": [");
    try {
        Session::Load(seams.file("kaputt.json"));
        FAIL() << "loaded";
    } catch (const SessionError& e) {
        EXPECT_TRUE(e.Description().contains("kaputt.json"));
    }
    EXPECT_EQ(Session::Current(), nullptr);
}

TEST(StandinSessionFile, AssemblyCyclesAreRefusedNamingTheDocuments) {
    // Ends a session that may still be running, so that the checks for no current session below
    // speak only of the refused ones.
    Session::Stop();
    struct Case {
        const char* json;
        const char* message;
    };
    // The first case writes "a.asm" for A.asm: names match in any letter case, and the message
    // uses the document's own spelling. In the second, A leads into the cycle without being part
    // of it, so the chain starts at B. The place is the occurrence that closes the cycle, B inside
    // C, which is documents[2].
    const std::vector<Case> cases = {
        {R"({"documents": [{"name": "A.asm", "type": "assembly", "occurrences": [{"name": "A:1", "document": "a.asm"}]}]})",
         "documents[0].occurrences[0].document: Baugruppe enthält sich selbst: A.asm → A.asm"},
        {R"({"documents": [{"name": "A.asm", "type": "assembly", "occurrences": [{"name": "B:1", "document": "B.asm"}]},
                           {"name": "B.asm", "type": "assembly", "occurrences": [{"name": "P:1", "document": "P.par"}, {"name": "C:1", "document": "C.asm"}]},
                           {"name": "C.asm", "type": "assembly", "occurrences": [{"name": "B:1", "document": "B.asm"}]},
                           {"name": "P.par", "type": "part"}]})",
         "documents[2].occurrences[0].document: Baugruppe enthält sich selbst: B.asm → C.asm → "
         "B.asm"},
    };
    for (const Case& c : cases) {
        try {
            // Text has no file name, so these messages start with the place in the JSON. Load puts
            // the path before it, as the last check shows.
            Session::StartFromText(c.json);
            ADD_FAILURE() << "loaded: " << c.json;
        } catch (const SessionError& e) {
            EXPECT_EQ(e.Description(), QString::fromUtf8(c.message));
        }
        EXPECT_EQ(Session::Current(), nullptr);
    }

    // The file that showed the fault: A holds B, B holds A.
    const QString path =
        QStringLiteral("tests/seservices/standin/regression/session-assembly-cycle.json");
    try {
        Session::Load(path);
        ADD_FAILURE() << "loaded";
    } catch (const SessionError& e) {
        // B is documents[1] and its occurrence of A closes the cycle, so the place lies in B
        // although the chain starts at A.
        EXPECT_EQ(e.Description(),
                  path + QString::fromUtf8(": documents[1].occurrences[0].document: Baugruppe "
                                           "enthält sich selbst: A.asm → B.asm → A.asm"));
    }
}

TEST(StandinSessionFile, ADocumentPlacedTwiceIsNoCycleAndStopReleasesEveryDocument) {
    // Weak pointers watch the documents without keeping them alive; shared ones would make the
    // check below fail by themselves.
    std::vector<std::weak_ptr<Document>> documents;
    // Declared outside the block so that it outlives the session on purpose.
    OccurrencePtr b;
    {
        // P.par is reached from A and again through B, which is allowed because no path leads back
        // to its own start. The selection in B adds an occurrence and a reference, so the release
        // check covers documents with selected objects too.
        SessionScope session(
            R"({"documents": [{"name": "A.asm", "type": "assembly", "occurrences": [{"name": "B:1", "document": "B.asm"}, {"name": "P:1", "document": "P.par"}]},
                              {"name": "B.asm", "type": "assembly", "occurrences": [{"name": "P:1", "document": "P.par"}],
                               "selection": [{"occurrence": "P:1"}, {"reference": "P:1"}]},
                              {"name": "P.par", "type": "part"}]})");
        for (const DocumentPtr& d : session.app()->Documents()->items) {
            documents.push_back(d);
        }
        b = session.document("A.asm")->Occurrences()->Find("B:1");
        EXPECT_EQ(b->OccurrenceDocument(), session.document("B.asm"));
    }
    // With an empty list the loop below would check nothing and pass.
    ASSERT_EQ(documents.size(), 3u);
    for (const auto& d : documents) {
        // This must hold while `b` still exists, so an occurrence may not own the document it
        // shows.
        EXPECT_TRUE(d.expired());
    }
    // An occurrence held past its session no longer leads to a document.
    EXPECT_EQ(standintest::codeOf([&] { Get(b, seid::Occurrence::OccurrenceDocument); }), E_FAIL);
}

} // namespace
