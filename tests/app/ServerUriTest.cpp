/*
 * Checks how a PostgreSQL server address is told from a file path and how its password is taken
 * out for display. Each row of the table gives an address and the text expected back, so whatever
 * is not the password must come through unchanged. Plain paths go through the same two functions:
 * they are no servers and come back as given.
 */
#include "app/ServerUri.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

struct UriCase {
    const char* name;
    const char* given;
    const char* shown;
};

class WithoutPassword : public ::testing::TestWithParam<UriCase> {};

TEST_P(WithoutPassword, KeepsEverythingButThePassword) {
    const QString given = QString::fromUtf8(GetParam().given);
    EXPECT_TRUE(ServerUri::IsServerUri(given));
    EXPECT_EQ(ServerUri::WithoutPassword(given), QString::fromUtf8(GetParam().shown));
}

// In the user part the password runs from the first colon to the last @, so kat:a@b@db loses a@b.
// %77 stands for w, which makes pass%77ord a password parameter; being the only one, it takes the
// question mark with it.
INSTANTIATE_TEST_SUITE_P(
    Uris, WithoutPassword,
    ::testing::Values(
        UriCase{"NoPassword", "postgresql://kat@db.firma.de:5433/katalog?sslmode=verify-full",
                "postgresql://kat@db.firma.de:5433/katalog?sslmode=verify-full"},
        UriCase{"InTheUserPart", "postgresql://kat:ge:heim@db/katalog",
                "postgresql://kat@db/katalog"},
        UriCase{"AtSignInThePassword", "postgres://kat:a@b@db/katalog",
                "postgres://kat@db/katalog"},
        UriCase{"AsParameter", "postgresql:///katalog?host=/run/pg&password=geheim&sslmode=require",
                "postgresql:///katalog?host=/run/pg&sslmode=require"},
        UriCase{"AsEncodedParameterAlone", "postgresql://db/katalog?pass%77ord=geheim",
                "postgresql://db/katalog"},
        UriCase{"SchemeInCapitals", "POSTGRESQL://kat:x@db", "POSTGRESQL://kat@db"},
        UriCase{"SeveralHosts", "postgresql://kat:x@a:5432,b:5433/katalog?target_session_attrs=any",
                "postgresql://kat@a:5432,b:5433/katalog?target_session_attrs=any"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ServerUri, FilePathsAreNoServers) {
    for (const char* path : {"/srv/katalog.mdb", "postgresql.mdb", "C:/postgresql://x", ""}) {
        EXPECT_FALSE(ServerUri::IsServerUri(QString::fromUtf8(path))) << path;
        EXPECT_EQ(ServerUri::WithoutPassword(QString::fromUtf8(path)), QString::fromUtf8(path));
    }
}

} // namespace
