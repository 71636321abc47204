// Test fixture of the catalogue tests: a program folder with VOZevada.ini and
// the test catalogue in one of its forms (SQLite file made from katalog.sql,
// the Jet file katalog.mdb, or the password-protected Jet file), opened the
// way InitApp opens it: DbConnection connected, DbRecordset created.
#pragma once

#include "catalogue/ChoiceControls.h"
#include "tests/support/TestSupport.h"

#include <QString>
#include <QStringList>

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

/// The selections of the choice levels (cmbAW) and of the list (List1).
class FakeChoiceControls : public ChoiceControls {
public:
    FakeChoiceControls(QStringList levels, bool listSelected, QString listText)
        : levels_(std::move(levels)), listSelected_(listSelected), listText_(std::move(listText)) {}
    /// The list has a selection when `listText` is not empty.
    FakeChoiceControls(QStringList levels, QString listText)
        : FakeChoiceControls(std::move(levels), !listText.isEmpty(), listText) {}
    QString SelectedChoiceText(int index) const override {
        return index >= 0 && index < levels_.size() ? levels_.at(index) : QString();
    }
    bool ListHasSelection() const override { return listSelected_; }
    QString SelectedListText() const override { return listSelected_ ? listText_ : QString(); }

private:
    QStringList levels_;
    bool listSelected_;
    QString listText_;
};

/// Opens the catalogue in form Form() (the SQLite form made from katalog.sql
/// with ExtraSql()); skips when the test data is missing. Sets DbPath and
/// SettingsTable, creates DbConnection and DbRecordset.
class CatalogueFixture : public ::testing::Test {
protected:
    void SetUp() override;
    virtual Form CatalogueForm() const = 0;
    /// The SQL changes for the SQLite form; empty by default.
    virtual QString ExtraSql() const { return QString(); }
    /// Loads the definition of stock type `key` for a part whose stored
    /// record is `id` (0: none), as the window does before its levels fill.
    void LoadType(const QString& key, int32_t id);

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
