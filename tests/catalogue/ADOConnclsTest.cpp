// Tests of the catalogue connection: Connect on every form of the catalogue
// and its failures, the results 1/0/-1 of GetRecordset, sorting, and the
// clean-up order.
#include "catalogue/ADOConncls.h"
#include "app/SharedState.h"
#include "tests/catalogue/CatalogueFixture.h"

#include <gtest/gtest.h>

namespace {

using cataloguetest::CatalogueTest;

// Runs each test on every catalogue form listed at the instantiation below. The queries go through
// the shared connection and recordset in modApp, so the calls within one test build on each
// other's state.
class ADOConnclsTest : public CatalogueTest {
protected:
    // Hands over sortOrder even when sort is false, so a test can show that the order is then
    // disregarded.
    int32_t Run(const QString& sql, bool sort = false) {
        return modApp::DbConnection->GetRecordset(modApp::DbRecordset, sql, sort, sortOrder);
    }
    /// The stock type's sort order handed to every query.
    QString sortOrder;
    /// Column 0 of every row, as 32-bit integers.
    std::vector<int32_t> Ids() {
        std::vector<int32_t> ids;
        // Reads from the current row and leaves the recordset at its end; a second call without a
        // new Run gives an empty list.
        for (; !modApp::DbRecordset->Eof(); modApp::DbRecordset->MoveNext()) {
            ids.push_back(modApp::DbRecordset->Fields(0).Value().toLong());
        }
        return ids;
    }
};

TEST_P(ADOConnclsTest, ResultsRowsNoRowsAndFailure) {
    // A marker text: the two failing queries below must report through -1 alone and leave the
    // shared message untouched.
    modApp::LastMessage = QStringLiteral("vorher");
    EXPECT_EQ(Run(QStringLiteral("SELECT * FROM STELVARN WHERE SCHLÜSSEL = 'ROHR'")), 1);
    EXPECT_EQ(modApp::DbRecordset->State(), engine::adStateOpen);
    EXPECT_EQ(Run(QStringLiteral("SELECT * FROM STELVARN WHERE SCHLÜSSEL = 'GIBTSNICHT'")), 0);
    EXPECT_EQ(Run(QStringLiteral("SELECT GIBTSNICHT FROM STELVARN")), -1);
    EXPECT_EQ(Run(QString()), -1);
    EXPECT_EQ(modApp::LastMessage, QStringLiteral("vorher"));
    // A failed query leaves the shared recordset usable for the next one.
    EXPECT_EQ(Run(QStringLiteral("SELECT ID FROM Stelvarn WHERE ID = 101")), 1);
    // A null recordset is answered with -1, like a failed query.
    EXPECT_EQ(modApp::DbConnection->GetRecordset(std::shared_ptr<engine::Recordset>(),
                                                 QStringLiteral("SELECT ID FROM STELVARN"), false),
              -1);
}

TEST_P(ADOConnclsTest, SortedQueriesThenAnUnsortedOne) {
    const QString sql = QStringLiteral(
        "SELECT ID, DIM1, DIM2 FROM STELVARN WHERE SCHLÜSSEL = 'ROHR' AND DIM1 < 0.04");
    sortOrder = QStringLiteral("DIM1, DIM2");
    ASSERT_EQ(Run(sql, true), 1);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{110, 105, 101, 108}));
    // This order turns the four ids exactly round, so a sort left over from the first query would
    // show at once.
    sortOrder = QStringLiteral("DIM2 DESC, ID");
    ASSERT_EQ(Run(sql, true), 1);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{108, 101, 105, 110}));
    EXPECT_EQ(modApp::DbRecordset->Sort(), QStringLiteral("DIM2 DESC, ID"));

    // Sorting asked for without a sort order changes nothing.
    sortOrder.clear();
    ASSERT_EQ(Run(sql, true), 1);
    EXPECT_EQ(modApp::DbRecordset->Sort(), QStringLiteral("DIM2 DESC, ID"));

    // The opposite of the case above: a sort order is given but sorting is not asked for, and now
    // the old order is cleared.
    sortOrder = QStringLiteral("DIM1");
    ASSERT_EQ(Run(sql, false), 1);
    EXPECT_TRUE(modApp::DbRecordset->Sort().isEmpty());
    EXPECT_EQ(modApp::DbRecordset->CursorLocation(), engine::adUseClient);
}

TEST_P(ADOConnclsTest, SortOrderThatIsNoPlainColumnListIsRefused) {
    const QString sql = QStringLiteral("SELECT ID FROM STELVARN WHERE SCHLÜSSEL = 'ROHR'");
    // The order text is checked only when sorting is asked for: each of these gives -1 with sort
    // and 1 without, where it never becomes part of the query.
    for (const char* bad : {"DIM1; DROP TABLE STELVARN", "(SELECT 1)", "DIM1 --", "[DIM1]"}) {
        sortOrder = QString::fromUtf8(bad);
        EXPECT_EQ(Run(sql, true), -1) << bad;
        EXPECT_EQ(Run(sql, false), 1) << bad;
    }
}

TEST_P(ADOConnclsTest, ReleaseClosesTheRecordsetThenTheConnection) {
    ASSERT_EQ(Run(QStringLiteral("SELECT * FROM STELVARN")), 1);
    // A second owner keeps the recordset alive, so its state can still be read after releasing the
    // connection has emptied the shared pointer.
    const std::shared_ptr<engine::Recordset> recordset = modApp::DbRecordset;
    modApp::DbConnection.reset();
    EXPECT_EQ(modApp::DbRecordset, nullptr);
    EXPECT_EQ(recordset->State(), engine::adStateClosed);
}

INSTANTIATE_TEST_SUITE_P(Forms, ADOConnclsTest, CATALOGUE_FORMS);

// Needs no parameter, because each test writes its own ini file and opens its own connection to
// one particular file.
class ConnectTest : public ::testing::Test {
protected:
    testsupport::SeamRecorder seams;
};

TEST_F(ConnectTest, EmptyPasswordSetsNoPasswordProperty) {
    REQUIRE_TESTDATA(jet, "catalogue/katalog.mdb");
    cataloguetest::WriteIni(seams, jet, QStringLiteral("EINSTELLUNGEN"), QString());
    ADOConncls connection;
    ASSERT_TRUE(connection.Connect(jet)) << modApp::LastMessage.toStdString();
    EXPECT_EQ(connection.connection().State(), engine::adStateOpen);
    EXPECT_EQ(connection.connection().Provider(), QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
    EXPECT_TRUE(
        connection.connection().property(QStringLiteral("Jet OLEDB:Database Password")).isEmpty());
    EXPECT_TRUE(modApp::LastMessage.isEmpty());
}

TEST_F(ConnectTest, WrongOrMissingPasswordFailsWithoutShowingIt) {
    REQUIRE_TESTDATA(jet, "catalogue/katalog-passwort.mdb");
    for (const char* password : {"stahX", ""}) {
        // Needed in each round: a failure keeps an earlier message, so the second password would
        // otherwise be judged by the text of the first.
        modApp::LastMessage.clear();
        cataloguetest::WriteIni(seams, jet, QStringLiteral("EINSTELLUNGEN"),
                                QString::fromUtf8(password));
        ADOConncls connection;
        EXPECT_FALSE(connection.Connect(jet)) << password;
        EXPECT_TRUE(modApp::LastMessage.contains(QStringLiteral("\r\n"))) << password;
        // Looks for a fragment, so that even part of the password tried in the first round would
        // be noticed in the message.
        EXPECT_FALSE(modApp::LastMessage.contains(QStringLiteral("stah"))) << password;
        EXPECT_NE(connection.connection().State(), engine::adStateOpen);
    }
}

TEST_F(ConnectTest, FailureKeepsAnEarlierMessage) {
    const QString missing = seams.file(QStringLiteral("fehlt.mdb"));
    cataloguetest::WriteIni(seams, missing, QStringLiteral("EINSTELLUNGEN"), QString());
    {
        // With no message standing, the failure has to write one; the second half repeats a
        // failure with a message already there.
        ADOConncls connection;
        EXPECT_FALSE(connection.Connect(missing));
        EXPECT_FALSE(modApp::LastMessage.isEmpty());
    }
    modApp::LastMessage = QStringLiteral("vorher");
    // This file exists but holds no database, so Connect fails for another reason than the missing
    // file above.
    seams.writeFile(QStringLiteral("kaputt.mdb"), QByteArray(4096, 'x'));
    ADOConncls connection;
    EXPECT_FALSE(connection.Connect(seams.file(QStringLiteral("kaputt.mdb"))));
    EXPECT_EQ(modApp::LastMessage, QStringLiteral("vorher"));
}

} // namespace
