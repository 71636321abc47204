// Test fixture of the catalogue tests: a program folder with VOZevada.ini and
// the test catalogue in one of its forms (SQLite file made from katalog.sql,
// the Jet file katalog.mdb, or the password-protected Jet file), opened the
// way InitApp opens it: DbConnection connected, DbRecordset created.
#pragma once

#include "tests/support/TestSupport.h"

#include <QString>

#include <gtest/gtest.h>

#include <memory>

namespace cataloguetest {

enum class Form { Sqlite, Jet, JetPassword };

/// Name of a form for test names.
std::string FormName(const ::testing::TestParamInfo<Form>& info);

/// Creates an SQLite file at `target` from the SQL script `scriptPath`, then
/// runs `extraSql` on it (changes a test needs). False with a test failure
/// when the script does not run.
bool CreateSqliteFromScript(const QString& scriptPath, const QString& target,
                            const QString& extraSql = QString());

/// Writes VOZevada.ini into the recorder's folder and sets AppPath, IniPath,
/// IniFile; `password` goes into DbPassword unless it is empty.
void WriteIni(testsupport::SeamRecorder& seams, const QString& dbPath, const QString& info,
              const QString& password);

/// Opens the catalogue in form Form() (the SQLite form made from katalog.sql
/// with ExtraSql()); skips when the test data is missing. Sets DbPath and
/// SettingsTable, creates DbConnection and DbRecordset.
class CatalogueFixture : public ::testing::Test {
protected:
    void SetUp() override;
    virtual Form CatalogueForm() const = 0;
    /// The SQL changes for the SQLite form; empty by default.
    virtual QString ExtraSql() const { return QString(); }

    testsupport::SeamRecorder seams;
    QString dbPath;
};

/// The fixture run once per form of the catalogue.
class CatalogueTest : public CatalogueFixture, public ::testing::WithParamInterface<Form> {
protected:
    Form CatalogueForm() const override { return GetParam(); }
};

} // namespace cataloguetest

/// The three forms of the test catalogue, for INSTANTIATE_TEST_SUITE_P.
#define CATALOGUE_FORMS                                                                            \
    ::testing::Values(cataloguetest::Form::Sqlite, cataloguetest::Form::Jet,                       \
                      cataloguetest::Form::JetPassword),                                           \
        cataloguetest::FormName
