// The drift check of an assembly: the walk through its occurrences and
// sub-assemblies, each part read once, the parts it leaves aside, the stored
// record looked up in a catalogue changed after the parts were made, and the
// window's shared state untouched by a step.
#include "app/SharedState.h"
#include "catalogue/ADOConncls.h"
#include "catalogue/SEPropColcls.h"
#include "catalogue/engine/Recordset.h"
#include "sefeature/SEAbgleichcls.h"
#include "seservices/standin/Faults.h"
#include "tests/sefeature/FeatureFixture.h"
#include "tests/support/SessionDocuments.h"

#include <sqlite3.h>

using featuretest::FeatureTest;
using testsupport::LinkedPartDocument;
using testsupport::SheetMetalDocument;
using Befund = SEAbgleichcls::Befund;

namespace {

// The session's active assembly reaches five distinct parts. RohrA.par is placed three times,
// twice directly and once through Unter.asm, so the tests can tell occurrences from parts.
// RohrA.par and Flach.par carry the stored ids 102 and 201, Neu.par names a stock type but has the
// id 0, and Blank.par has a plain feature without stock data.
QByteArray assemblySession() {
    const QStringList documents = {
        QStringLiteral(R"({"name": "Anlage.asm", "type": "assembly", "occurrences": [
           {"name": "RohrA.par:1", "document": "RohrA.par"},
           {"name": "RohrA.par:2", "document": "RohrA.par"},
           {"name": "Unter.asm:1", "document": "Unter.asm"},
           {"name": "Neu.par:1", "document": "Neu.par"},
           {"name": "Blank.par:1", "document": "Blank.par"},
           {"name": "Blech.psm:1", "document": "Blech.psm"}]})"),
        QStringLiteral(R"({"name": "Unter.asm", "type": "assembly", "occurrences": [
           {"name": "RohrA.par:1", "document": "RohrA.par"},
           {"name": "Flach.par:1", "document": "Flach.par"}]})"),
        LinkedPartDocument(QStringLiteral("RohrA.par"), QStringLiteral("ROHR"), 102,
                           {QStringLiteral("Durchmesser"), QStringLiteral("Wanddicke")}),
        LinkedPartDocument(QStringLiteral("Flach.par"), QStringLiteral("FLACH"), 201,
                           {QStringLiteral("Breite"), QStringLiteral("Dicke")}),
        LinkedPartDocument(QStringLiteral("Neu.par"), QStringLiteral("ROHR"), 0, {}),
        QStringLiteral(R"({"name": "Blank.par", "type": "part",
           "models": [{"name": "Modell", "features": [{"name": "Block"}]}]})"),
        SheetMetalDocument("4")};
    return QStringLiteral(R"({"activeDocument": "Anlage.asm", "documents": [%1]})")
        .arg(documents.join(QStringLiteral(",\n")))
        .toUtf8();
}

class AbgleichTest : public FeatureTest {
protected:
    // The session has to be in place before a test calls `check.Start()`, which works on the
    // active document. The base set-up runs first, and its session is then replaced by the
    // assembly.
    void SetUp() override {
        FeatureTest::SetUp();
        session = std::make_unique<standin::SessionScope>(assemblySession());
    }

    /// Runs `sql` on the catalogue file and opens it again, as the next start
    /// of the program would.
    void changeCatalogue(const char* sql) {
        sqlite3* db = nullptr;
        // The change goes through a connection of its own. A failed ASSERT here returns from this
        // helper and not from the calling test.
        ASSERT_EQ(sqlite3_open(QFile::encodeName(modApp::DbPath).constData(), &db), SQLITE_OK);
        char* error = nullptr;
        // One string may hold several statements separated by semicolons. SQLite runs them in
        // order and stops at the first error; without a transaction the earlier ones stay in the
        // file.
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
        // The text is copied before `sqlite3_free` gives the buffer back. On success `error` stays
        // null, and a `std::string` must not be built from a null pointer.
        const std::string message = error ? error : "";
        sqlite3_free(error);
        // Closing comes before the check of `rc`, so that a failed statement does not leave the
        // handle open.
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK) << message;
        // Connection and recordset are both replaced, so whatever reads the catalogue next starts
        // from the changed file and not from rows fetched earlier.
        modApp::DbConnection = std::make_shared<ADOConncls>();
        ASSERT_TRUE(modApp::DbConnection->Connect(modApp::DbPath));
        modApp::DbRecordset = std::make_shared<engine::Recordset>();
    }

    /// Starts the check and reads every part.
    void checkAll() {
        // `Start` has to succeed before the first `CheckNext`, because it builds the list of parts
        // that the steps then work through.
        ASSERT_TRUE(check.Start()) << modApp::LastMessage.toStdString();
        while (check.CheckNext()) {
        }
    }

    // Compares the whole document name. An unknown name throws, which GoogleTest reports as a
    // failure of the running test, so callers need no check of their own.
    const SEAbgleichcls::Teil& partNamed(const QString& name) const {
        for (const auto& p : check.Parts()) {
            if (p.Name == name) {
                return p;
            }
        }
        throw std::runtime_error("no part " + name.toStdString());
    }

    /// Brings every differing part up to date; the parts that failed.
    QStringList updateAll() {
        QStringList failed;
        // The walk goes by index because `Update` takes the position in the list. `Parts()` is
        // asked again for each access, so no reference is held across an `Update` that changes the
        // entry.
        for (int i = 0; i < static_cast<int>(check.Parts().size()); ++i) {
            // The result is tested first, so `Update` is not called for parts that are equal,
            // without data or missing from the catalogue.
            if (check.Parts()[static_cast<size_t>(i)].Result == Befund::Abweichend &&
                !check.Update(i)) {
                // The reason is read after `Update` has returned, so it is the one the failed
                // update left in the part's entry.
                failed << check.Parts()[static_cast<size_t>(i)].Name + QStringLiteral(": ") +
                              check.Parts()[static_cast<size_t>(i)].Reason;
            }
        }
        return failed;
    }

    /// What differs in part `name`, one "what: old -> new" each.
    QStringList differences(const QString& name) const {
        // Keeps the order in which the check recorded the differences. An entry reads like "Maß
        // Durchmesser: 10 mm -> 42,4 mm".
        QStringList result;
        for (const auto& d : partNamed(name).Differences) {
            result << d.What + QStringLiteral(": ") + d.Old + QStringLiteral(" -> ") + d.New;
        }
        return result;
    }

    // Gives the raw number held in the session. Lengths are in metres there, so 42,4 mm reads as
    // 0.0424. The variable must exist, since the pointer is used without a test.
    double value(const QString& doc, const QString& name) const {
        return variable(doc, name)->Value();
    }

    // GoogleTest builds a new fixture object for each test, so this begins without a part list. A
    // test that wants a second reading makes another object instead of reusing this one.
    SEAbgleichcls check;
};

// `Start` alone must deliver names and occurrences; the reading of the parts comes later, through
// `CheckNext`.
TEST_F(AbgleichTest, WalksEveryOccurrenceAndListsEachPartOnce) {
    ASSERT_TRUE(check.Start());
    QStringList names;
    for (const auto& p : check.Parts()) {
        names << p.Name;
    }
    // Parts appear in the order in which the walk first meets them. Unter.asm is the third
    // occurrence and is entered on the spot, so Flach.par comes before Neu.par.
    EXPECT_EQ(names, (QStringList{"RohrA.par", "Flach.par", "Neu.par", "Blank.par", "Blech.psm"}));
    // An occurrence inside a sub-assembly is listed with the path to it: the name of the
    // sub-assembly's occurrence, a slash, then its own name.
    EXPECT_EQ(partNamed(QStringLiteral("RohrA.par")).Occurrences,
              (QStringList{"RohrA.par:1", "RohrA.par:2", "Unter.asm:1/RohrA.par:1"}));
    EXPECT_EQ(partNamed(QStringLiteral("Flach.par")).Occurrences,
              QStringList{"Unter.asm:1/Flach.par:1"});
    // The list is complete while the count of parts read is still zero.
    EXPECT_EQ(check.Checked(), 0);

    while (check.CheckNext()) {
    }
    // A part placed three times is read as often as one placed once.
    EXPECT_EQ(document(QStringLiteral("RohrA.par"))->CallCount(automation::Member("Models")),
              document(QStringLiteral("Flach.par"))->CallCount(automation::Member("Models")));
    // Two counts of zero would also be equal, so this makes sure that the comparison above
    // compared real reads.
    EXPECT_GT(document(QStringLiteral("Flach.par"))->CallCount(automation::Member("Models")), 0);
}

// Two ways of having no data lead to the same result: Neu.par names the type ROHR with the id 0,
// Blank.par has no stock type at all. The count of 2 also shows that the remaining three parts are
// not put in this group.
TEST_F(AbgleichTest, LeavesPartsWithoutStockDataAside) {
    checkAll();
    EXPECT_EQ(partNamed(QStringLiteral("Neu.par")).Result, Befund::OhneDaten);
    EXPECT_EQ(partNamed(QStringLiteral("Blank.par")).Result, Befund::OhneDaten);
    EXPECT_EQ(check.Count(Befund::OhneDaten), 2);
}

TEST_F(AbgleichTest, StoredRecordRemovedOrWithdrawnFromTheCatalogue) {
    // The three statements give one deleted row, one row with status 'A' and one with no status.
    // The parts in the session still refer to all three ids.
    changeCatalogue("DELETE FROM STELVARN WHERE ID = 102;"
                    "UPDATE STELVARN SET STATUS = 'A' WHERE ID = 201;"
                    "UPDATE STELVARN SET STATUS = NULL WHERE ID = 403;");
    checkAll();
    const auto& removed = partNamed(QStringLiteral("RohrA.par"));
    EXPECT_EQ(removed.Result, Befund::NichtImKatalog);
    EXPECT_EQ(removed.Reason, QStringLiteral("Datensatz nicht mehr im Katalog"));
    // The id comes from the part, so it can still be reported although the catalogue has no row
    // for it.
    EXPECT_EQ(removed.ItemId, 102);
    // A status of NULL is treated like 'A': both records exist but do not count as released.
    for (const char* name : {"Flach.par", "Blech.psm"}) {
        const auto& withdrawn = partNamed(QString::fromUtf8(name));
        EXPECT_EQ(withdrawn.Result, Befund::NichtFreigegeben) << name;
        EXPECT_EQ(withdrawn.Reason, QStringLiteral("nicht mehr freigegeben")) << name;
    }
    // No message box for the missing record, as the window would show one.
    EXPECT_TRUE(seams.messages.empty());
}

// The shared fields get recognisable values before the check runs. The item id 205 belongs to none
// of the parts, so a value left behind by reading one of them would show.
TEST_F(AbgleichTest, StepLeavesTheWindowsSharedStateAsItWas) {
    modApp::CurrentTypeKey = QStringLiteral("FLACH");
    modApp::IsPartMode = true;
    modApp::CurrentItemId = 205;
    modApp::StoredItemFound = true;
    modApp::CurrentLength = 0.75;
    const auto definitions = std::make_shared<SEPropColcls>();
    modApp::PropertyDefinitions = definitions;
    modApp::DefinitionTypeKey = QStringLiteral("FLACH");
    modApp::LastMessage = QStringLiteral("Meldung des Fensters");
    checkAll();
    EXPECT_EQ(modApp::CurrentTypeKey, QStringLiteral("FLACH"));
    EXPECT_TRUE(modApp::IsPartMode);
    // Not set by this test. It must still be false after the sheet metal part Blech.psm has been
    // read.
    EXPECT_FALSE(modApp::IsSheetMetalMode);
    EXPECT_EQ(modApp::CurrentItemId, 205);
    EXPECT_TRUE(modApp::StoredItemFound);
    EXPECT_EQ(modApp::CurrentLength, 0.75);
    // Comparing shared pointers compares addresses, so the very same object has to be in place; a
    // newly loaded one with equal contents would fail.
    EXPECT_EQ(modApp::PropertyDefinitions, definitions);
    EXPECT_EQ(modApp::DefinitionTypeKey, QStringLiteral("FLACH"));
    EXPECT_EQ(modApp::LastMessage, QStringLiteral("Meldung des Fensters"));
}

// Runs the whole cycle: check, update, check again. The length is no catalogue value and must come
// through the update unchanged at 1.2 m.
TEST_F(AbgleichTest, UpdateBringsThePartsToTheirRecordKeepingTheirLength) {
    checkAll();
    // New parts: nothing written into them yet, so everything differs.
    for (const char* name : {"RohrA.par", "Flach.par"}) {
        EXPECT_EQ(partNamed(QString::fromUtf8(name)).Result, Befund::Abweichend) << name;
    }
    EXPECT_TRUE(differences(QStringLiteral("RohrA.par"))
                    .contains(QStringLiteral("Maß Durchmesser: 10 mm -> 42,4 mm")))
        << differences(QStringLiteral("RohrA.par")).join(u'\n').toStdString();
    // Nothing is written by the check itself.
    EXPECT_EQ(value(QStringLiteral("RohrA.par"), QStringLiteral("Durchmesser")), 0.01);

    // An empty list means that no differing part failed to update.
    EXPECT_EQ(updateAll(), QStringList());
    EXPECT_EQ(partNamed(QStringLiteral("RohrA.par")).Update, SEAbgleichcls::Stand::Aktualisiert);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("RohrA.par"), QStringLiteral("Durchmesser")), 0.0424);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("Flach.par"), QStringLiteral("Dicke")), 0.005);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("RohrA.par"), QStringLiteral("Länge")), 1.2);
    EXPECT_EQ(property(QStringLiteral("RohrA.par"), QStringLiteral("Custom"),
                       QStringLiteral("Werkstoff")),
              Variant(QStringLiteral("P235TR1")));

    // A new object reads the parts again, so the counts below rest on what was really written and
    // not on results gathered before the update.
    SEAbgleichcls again;
    ASSERT_TRUE(again.Start());
    while (again.CheckNext()) {
    }
    EXPECT_EQ(again.Count(Befund::Abweichend), 0);
    // These are RohrA.par, Flach.par and Blech.psm; Neu.par and Blank.par have no data to compare.
    EXPECT_EQ(again.Count(Befund::Gleich), 3);
}

TEST_F(AbgleichTest, AfterACatalogueChangeExactlyTheChangedValuesDiffer) {
    checkAll();
    // Bringing the parts up to date first removes the differences of new parts, so whatever the
    // second check finds comes from the SQL below.
    ASSERT_EQ(updateAll(), QStringList());
    // Each statement touches another kind of value: a dimension, the density and a text property.
    // 0.0425 is in metres and is reported as 42,5 mm.
    changeCatalogue("UPDATE STELVARN SET DIM1 = 0.0425 WHERE ID = 102;"
                    "UPDATE STELVARN SET Dichte = 7860 WHERE ID = 201;"
                    "UPDATE STELVARN SET Werkstoff = 'DC04' WHERE ID = 403;");
    SEAbgleichcls second;
    ASSERT_TRUE(second.Start());
    while (second.CheckNext()) {
    }
    QStringList found;
    for (const auto& p : second.Parts()) {
        for (const auto& d : p.Differences) {
            found << p.Name + QStringLiteral(" ") + d.What + QStringLiteral(": ") + d.Old +
                         QStringLiteral(" -> ") + d.New;
        }
    }
    // The whole list is compared, so an additional difference in any part would fail the test as
    // well. The order is that of the part list.
    EXPECT_EQ(found, (QStringList{"RohrA.par Maß Durchmesser: 42,4 mm -> 42,5 mm",
                                  "Flach.par Dichte: 7850 -> 7860",
                                  "Blech.psm Eigenschaft Werkstoff: DC01 -> DC04"}));
}

// The failure comes in the middle of an update, after RohrA.par has already received new
// dimensions. Its old values must return, and the parts after it must still be updated.
TEST_F(AbgleichTest, APartThatFailsToWriteKeepsWhatItHadAndTheOthersGoOn) {
    checkAll();
    // The density comes after the dimensions: they are written back.
    standin::Faults::Arm(QStringLiteral("doc:RohrA.par/Models(1)"),
                         automation::Member("ComputePhysicalProperties"),
                         {.times = standin::Faults::Always});
    const QStringList failed = updateAll();
    // Stops the test if the size is wrong, since `front()` below needs an entry.
    ASSERT_EQ(failed.size(), 1) << failed.join(u'\n').toStdString();
    EXPECT_TRUE(failed.front().startsWith(QStringLiteral("RohrA.par: ")))
        << failed.front().toStdString();
    EXPECT_EQ(partNamed(QStringLiteral("RohrA.par")).Update, SEAbgleichcls::Stand::Fehlgeschlagen);
    EXPECT_FALSE(
        partNamed(QStringLiteral("RohrA.par")).Reason.contains(QStringLiteral("zurückgesetzt")))
        << partNamed(QStringLiteral("RohrA.par")).Reason.toStdString();
    EXPECT_EQ(value(QStringLiteral("RohrA.par"), QStringLiteral("Durchmesser")), 0.01);
    EXPECT_EQ(value(QStringLiteral("RohrA.par"), QStringLiteral("Wanddicke")), 0.01);
    // The link to record 102 was in the part before the update and has to survive the failure.
    EXPECT_EQ(stockAttribute(QStringLiteral("RohrA.par"), QStringLiteral("Default")).toLong(), 102);
    EXPECT_FALSE(
        property(QStringLiteral("RohrA.par"), QStringLiteral("Custom"), QStringLiteral("Werkstoff"))
            .isString());
    // Flach.par follows RohrA.par in the list, so its update ran after the failed one.
    EXPECT_EQ(partNamed(QStringLiteral("Flach.par")).Update, SEAbgleichcls::Stand::Aktualisiert);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("Flach.par"), QStringLiteral("Dicke")), 0.005);
}

// A session with a part as its active document replaces the assembly. `Start` then returns false,
// leaves its reason in `LastMessage` and lists nothing.
TEST_F(AbgleichTest, RefusesWithoutAnActiveAssembly) {
    session = std::make_unique<standin::SessionScope>(featuretest::SessionJson("Rohr.par"));
    EXPECT_FALSE(check.Start());
    EXPECT_EQ(modApp::LastMessage, QStringLiteral("Keine Baugruppe aktiv"));
    EXPECT_TRUE(check.Parts().empty());
}

} // namespace
