// Fuzz target of the condition builder with the engine behind it
// (AdditionalDB::AddSqlCondition and LevelCondition, run by the catalogue
// engine on the test catalogue's SQLite form). An input is a first byte of
// choices and then fields separated by line feeds:
//   bits 0-1 of the first byte: which of the program's query shapes is the
//     start (a level query, the chosen record's query, the remark query, a
//     query with ORDER BY); bit 2: German or English user locale; bit 3: the
//     first field is the start text itself instead of a shape.
//   each further field: a level value, bound to the levels of the type FLACH
//     in turn (T1, T2 text; Z3, Z4 numeric), up to four.
// Properties, for every input:
// - AddSqlCondition never fails; a non-empty result holds the condition;
// - on a shape, every text value and every value that is a number of the
//   locale gives a query the engine accepts: no value changes the query's
//   structure;
// - the rows found are exactly the start's rows whose level columns equal the
//   values by Jet's text rules (text levels) or are shown as the value is
//   shown (numeric levels, at most 15 significant digits).
// A broken property aborts, which libFuzzer and the replay driver report.
#include "app/Errors.h"
#include "app/UserLocale.h"
#include "app/Variant.h"
#include "catalogue/AdditionalDB.h"
#include "catalogue/CatalogueLayout.h"
#include "catalogue/engine/Connection.h"
#include "catalogue/engine/Database.h"
#include "catalogue/engine/JetText.h"

#include "fuzz/FuzzSupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>

namespace {

void require(bool holds, const char* property, const QString& sql) {
    if (!holds) {
        fuzzsupport::Broken(property, sql);
    }
}

/// The program's query shapes on the type FLACH. Each selects the ID and the
/// level columns, so the rows can be checked against the values.
const QStringList& shapes() {
    static const QStringList list{
        QStringLiteral("SELECT DISTINCT ID, T1, T2, Z3, Z4 FROM Stelvarn WHERE (SCHLÜSSEL = "
                       "'FLACH') AND (STATUS = 'L')"),
        QStringLiteral("SELECT * FROM STELVARN WHERE SCHLÜSSEL = 'FLACH'"),
        QStringLiteral("SELECT ID, T1, T2, Z3, Z4, BEMERKUNG FROM Stelvarn WHERE (SCHLÜSSEL = "
                       "'FLACH') AND (STATUS IN ('L','A'))"),
        QStringLiteral("SELECT ID, T1, T2, Z3, Z4 FROM STELVARN WHERE SCHLÜSSEL = 'FLACH' Order By "
                       "ID"),
    };
    return list;
}

/// The SQLite form of the test catalogue, made once per process from
/// tests/testdata/catalogue/katalog.sql (the target runs from the project
/// root) and opened as the program opens a catalogue.
engine::Connection& catalogue() {
    static const std::unique_ptr<engine::Connection> connection = [] {
        QFile script(QStringLiteral("tests/testdata/catalogue/katalog.sql"));
        if (!script.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "tests/testdata/catalogue/katalog.sql fehlt (vom Projektordner "
                                 "aus starten)\n");
            std::abort();
        }
        const QString path = fuzzsupport::WorkFolder().filePath(QStringLiteral("katalog.sqlite"));
        sqlite3* db = nullptr;
        // Two records of the kinds that once broke the builder: a value
        // holding "Order By", numbers that need 17 digits and are shown
        // with 15.
        const QByteArray extra =
            "\nINSERT INTO STELVARN (ID, SCHLÜSSEL, STATUS, T1, T2, Z3, Z4, Dichte) VALUES "
            "(210, 'FLACH', 'L', 'DIN EN 10058 Order By Kunde', 'S235JR', 40.000000000000007, "
            "12.500000000000002, 7850), (211, 'FLACH', 'L', 'DIN EN 10058', 'S235JR', "
            "40.000000000000007, 12.500000000000002, 7850);";
        if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK ||
            sqlite3_exec(db, (script.readAll() + extra).constData(), nullptr, nullptr, nullptr) !=
                SQLITE_OK) {
            std::fprintf(stderr, "Testkatalog nicht erzeugt: %s\n", sqlite3_errmsg(db));
            std::abort();
        }
        sqlite3_close(db);
        // No image of the fuzz catalogue in the user's cache.
        fuzzsupport::KeepCatalogueCacheOff();
        auto opened = std::make_unique<engine::Connection>();
        opened->setProvider(QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
        opened->setProperty(QStringLiteral("Data Source"), Variant(path));
        opened->Open();
        return opened;
    }();
    return *connection;
}

struct Level {
    QString column;
    QString value;
};

/// Whether a row's value of a level column satisfies the level's condition.
bool Matches(const Variant& stored, const Level& level, double number) {
    if (stored.isNull() || stored.isEmpty()) {
        return false;
    }
    if (CatalogueLayout::Items::IsNumberLevel(level.column)) {
        return stored.isNumber() &&
               UserLocale::FormatDouble(stored.toDouble()) == UserLocale::FormatDouble(number);
    }
    return engine::JetText::Compare(stored.toText(), level.value) == 0;
}

int Field(const engine::QueryResult& result, const QString& name) {
    for (qsizetype i = 0; i < result.names.size(); ++i) {
        if (result.names[i].compare(name, Qt::CaseInsensitive) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const uint8_t choices = data[0];
    QStringList fields =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1))
            .split(QLatin1Char('\n'));
    UserLocale::Set(
        QLocale((choices & 4) != 0 ? QStringLiteral("de_DE") : QStringLiteral("en_US")));
    const bool raw = (choices & 8) != 0;
    const QString start = raw ? fields.takeFirst() : shapes().at(choices & 3);

    static const QStringList columns{QStringLiteral("T1"), QStringLiteral("T2"),
                                     QStringLiteral("Z3"), QStringLiteral("Z4")};
    std::vector<Level> levels;
    std::vector<double> numbers;
    QString sql = start;
    for (qsizetype i = 0; i < fields.size() && i < columns.size(); ++i) {
        Level level{columns[i], fields[i]};
        QString condition;
        try {
            condition = AdditionalDB::LevelCondition(level.column, level.value);
        } catch (const ConversionError&) {
            continue; // no number of this locale: the program makes no query either
        }
        double number = 0;
        if (CatalogueLayout::Items::IsNumberLevel(level.column)) {
            require(UserLocale::ParseDouble(level.value, number), "Zahl gelesen", condition);
        }
        const QString next = AdditionalDB::AddSqlCondition(sql, condition, QStringLiteral("AND"));
        require(next.isEmpty() || next.contains(condition.trimmed()), "Bedingung im Text", next);
        sql = next;
        levels.push_back(level);
        numbers.push_back(number);
    }

    engine::Connection& connection = catalogue();
    if (raw) {
        // Any start text: the builder and the engine only must not fail
        // otherwise than with the engine's error.
        try {
            connection.database()->Query(sql);
        } catch (const AppError&) {
        }
        return 0;
    }
    if (levels.empty()) {
        return 0;
    }
    // A NUL ends the SQL text for the engine; no catalogue value holds one.
    for (const Level& level : levels) {
        if (level.value.contains(QChar(u'\0'))) {
            return 0;
        }
    }
    engine::QueryResult all;
    engine::QueryResult found;
    try {
        all = connection.database()->Query(start);
        found = connection.database()->Query(sql);
    } catch (const AppError& e) {
        fuzzsupport::Broken(
            qPrintable(QStringLiteral("Abfrage angenommen (%1)").arg(e.Description())), sql);
    }
    std::multiset<int32_t> expected;
    const int idField = Field(all, QStringLiteral("ID"));
    require(idField >= 0, "ID gelesen", start);
    for (const auto& row : all.rows) {
        bool matches = true;
        for (size_t i = 0; i < levels.size() && matches; ++i) {
            const int f = Field(all, levels[i].column);
            require(f >= 0, "Ebenenspalte gelesen", start);
            matches = Matches(row[static_cast<size_t>(f)], levels[i], numbers[i]);
        }
        if (matches) {
            expected.insert(row[static_cast<size_t>(idField)].toLong());
        }
    }
    std::multiset<int32_t> got;
    const int foundId = Field(found, QStringLiteral("ID"));
    require(foundId >= 0, "ID gefunden", sql);
    for (const auto& row : found.rows) {
        got.insert(row[static_cast<size_t>(foundId)].toLong());
    }
    require(got == expected, "genau die passenden Datensätze", sql);
    return 0;
}
