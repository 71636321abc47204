// docs/katalog.md against the program: its table of columns is the layout
// the loaders and the check read by (catalogue/CatalogueLayout.h), and its
// worked example, run on the demo catalogue's export, passes the check.
#include "tools/katalog/KatalogTool.h"

#include "catalogue/CatalogueLayout.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/KatalogRun.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace {

using katalogtest::RunTool;
using katalogtest::ToolRun;

using namespace CatalogueLayout;

// The path is relative, so the test must run with the project's top folder as its working
// directory. A function that returns a value can use EXPECT but not ASSERT: when the file does not
// open, the text is empty and the calling tests fail on their own comparisons.
QString readDocument() {
    QFile file(QStringLiteral("docs/katalog.md"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "docs/katalog.md fehlt";
    return QString::fromUtf8(file.readAll());
}

/// The lines of the section that begins with `heading`, up to the next
/// heading of the same or a higher level.
QStringList section(const QString& document, const QString& heading) {
    const QStringList lines = document.split(QLatin1Char('\n'));
    // The index of the first space equals the number of hashes: 2 for "## Columns".
    const qsizetype level = heading.indexOf(QLatin1Char(' '));
    QStringList found;
    bool inside = false;
    for (const QString& line : lines) {
        if (line == heading) {
            inside = true;
            continue;
        }
        // A heading of a lower level stays inside the section: for "## Columns", a line "###
        // Notes" has 3 hashes and is kept, while "## Other" or "# Title" ends it. A line such as
        // "#word" without a space gives -1 and counts as text.
        if (inside && line.startsWith(QLatin1Char('#'))) {
            const qsizetype hashes = line.indexOf(QLatin1Char(' '));
            if (hashes > 0 && hashes <= level) {
                break;
            }
        }
        if (inside) {
            found << line;
        }
    }
    return found;
}

// The switch has no default, so a compiler that checks enum switches can point at a kind added
// later without a word for the document.
QString kindWord(ValueKind kind) {
    switch (kind) {
    case ValueKind::Text:
        return QStringLiteral("text");
    case ValueKind::Number:
        return QStringLiteral("number");
    case ValueKind::YesNo:
        return QStringLiteral("Yes/No");
    }
    return QString();
}

QString code(const QString& name) {
    return QLatin1Char('`') + name + QLatin1Char('`');
}

/// "table | column | read as | unit | up to", as the document writes them.
QString row(Table table, const QString& column, ValueKind kind, const QString& unit,
            const QString& upTo) {
    const QString name = DocumentName(table);
    // The text must match the trimmed cells of the document character for character. A column
    // without unit and count column gives "`TABLE` | `COLUMN` | number | — | ", ending in a bar
    // and a blank because the empty fifth cell is joined too. A name that contains a space is
    // written without backticks.
    return QStringList{name.contains(QLatin1Char(' ')) ? name : code(name), column, kindWord(kind),
                       unit.isEmpty() ? QStringLiteral("—") : unit,
                       upTo.isEmpty() ? QString() : code(upTo)}
        .join(QStringLiteral(" | "));
}

TEST(KatalogDocument, TheTableOfColumnsIsTheLayoutTheProgramReads) {
    QStringList expected;
    for (const Table table :
         {Table::Types, Table::Items, Table::Properties, Table::Bends, Table::Settings}) {
        for (const FixedColumn& column : FixedColumns(table)) {
            expected << row(table, code(column.name), column.kind, column.unit, QString());
        }
        for (const NumberedColumn& family : NumberedColumns(table)) {
            // A numbered family takes one row for all its columns: the prefix DIM is written as
            // `DIM`n, with the n outside the backticks, and the column that holds the count goes
            // into the last cell.
            expected << row(table, code(family.prefix) + QLatin1Char('n'), family.kind, family.unit,
                            family.countColumn);
        }
    }
    QStringList documented;
    for (const QString& line : section(readDocument(), QStringLiteral("## Columns"))) {
        // Rows of the table begin with a bar and a blank. This drops running text and a separator
        // line such as |---|---|, and the second condition drops the header row.
        if (!line.startsWith(QLatin1String("| ")) || line.startsWith(QLatin1String("| Table"))) {
            continue;
        }
        QStringList cells = line.split(QLatin1Char('|'));
        // "| a | b |" splits into "", " a ", " b ", "".
        cells = cells.mid(1, 5);
        for (QString& cell : cells) {
            cell = cell.trimmed();
        }
        documented << cells.join(QStringLiteral(" | "));
    }
    // Sorting both lists leaves the document free to order its rows as it likes. Duplicates
    // survive the sort, so a row that is missing, left over or written twice still fails the
    // comparison.
    expected.sort();
    documented.sort();
    EXPECT_EQ(documented, expected);
}

QString workedExampleSql(const QString& document) {
    const QString lines = section(document, QStringLiteral("## Worked example: a new stock type"))
                              .join(QLatin1Char('\n'));
    // The dot has to match line ends as well, since the SQL runs over several lines. The lazy
    // quantifier stops at the first closing fence, so the first SQL block of the section is taken
    // and text after it is not swallowed.
    static const QRegularExpression block(QStringLiteral("```sql\\n(.*?)```"),
                                          QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = block.match(lines);
    return m.hasMatch() ? m.captured(1) : QString();
}

TEST(KatalogDocument, TheWorkedExampleOnTheDemoCataloguesExportPassesTheCheck) {
    const QString demo = QDir::current().filePath(QStringLiteral("demo/katalog.mdb"));
    ASSERT_TRUE(QFile::exists(demo));
    const QString sql = workedExampleSql(readDocument());
    ASSERT_FALSE(sql.isEmpty()) << "no SQL block in the worked example";

    QTemporaryDir dir;
    const QString catalogue = dir.filePath(QStringLiteral("katalog.sqlite"));
    // The export gives the test an SQLite copy that the example's SQL can change; the demo
    // catalogue is just read. The copy goes away with the temporary folder.
    const ToolRun exported = RunTool({QStringLiteral("export"), demo, catalogue});
    ASSERT_EQ(exported.status, katalog::ExitOk) << exported.err.toStdString();

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(catalogue.toUtf8().constData(), &db), SQLITE_OK);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message);
    // The text is copied before sqlite3_free releases it, and the result is asserted after the
    // close, so that a failing statement still leaves the database closed.
    const std::string error = message != nullptr ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << error;

    const ToolRun check = RunTool({QStringLiteral("check"), catalogue, QStringLiteral("--info"),
                                   QStringLiteral("EINSTELLUNGEN")});
    EXPECT_EQ(check.status, katalog::ExitOk);
    // Findings and hints are printed to the output and the summary line to the error stream, so a
    // passed check leaves the output empty.
    EXPECT_EQ(check.out, QString());
    EXPECT_EQ(check.err, QStringLiteral("stelvarn-katalog: Keine Befunde.\n"));

    // The type is there with its three records, one of them offered on
    // request only.
    const ToolRun records =
        RunTool({QStringLiteral("query"), catalogue,
                 QStringLiteral("SELECT ID, STATUS, Z2, DIM1 FROM STELVARN WHERE "
                                "SCHLÜSSEL = 'vierkant' ORDER BY ID")});
    // The number in Z2 is the size in millimetres and DIM1 the same size in metres: 10 beside
    // 0.01, 12 beside 0.012, 16 beside 0.016.
    EXPECT_EQ(records.out, QStringLiteral("ID\tSTATUS\tZ2\tDIM1\n"
                                          "801\tL\t10\t0.01\n"
                                          "802\tL\t12\t0.012\n"
                                          "803\tA\t16\t0.016\n"));
}

} // namespace
