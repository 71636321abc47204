#include "catalogue/AdditionalDB.h"

#include "app/Additional.h"
#include "app/Errors.h"
#include "app/UserLocale.h"
#include "catalogue/CatalogueLayout.h"

#include <QStringList>

#include <bit>
#include <cfloat>
#include <charconv>
#include <cstdint>

namespace AdditionalDB {
namespace {

/// Position (from 1) of the first case-insensitive occurrence of `needle` in
/// `text` at or after position `from`; 0 when there is none.
qsizetype InStr(qsizetype from, const QString& text, const QString& needle) {
    const qsizetype index = text.indexOf(needle, from - 1, Qt::CaseInsensitive);
    return index < 0 ? 0 : index + 1;
}

/// Like InStr, but only occurrences that begin outside a quoted literal
/// ('...' or "...", a doubled quote inside standing for itself) count, so a
/// level value cannot pose as a clause of the query.
qsizetype InStrOutsideLiterals(qsizetype from, const QString& text, const QString& needle) {
    QChar quote;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            if (c == quote) {
                quote = QChar();
            }
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            continue;
        }
        if (i + 1 >= from && QStringView(text).mid(i).startsWith(needle, Qt::CaseInsensitive)) {
            return i + 1;
        }
    }
    return 0;
}

/// The characters from position `start` (from 1) to the end.
QString Mid(const QString& text, qsizetype start) {
    return text.mid(start - 1);
}

/// At most `length` characters from position `start` (from 1); an empty text
/// for a length below 1.
QString Mid(const QString& text, qsizetype start, qsizetype length) {
    return length < 1 ? QString() : text.mid(start - 1, length);
}

/// Doubles in one increasing order of unsigned keys: neighbouring keys are
/// neighbouring doubles (-0 and +0 included), so a range of doubles can be
/// searched by bisection on the keys.
uint64_t OrderedKey(double value) {
    const auto bits = std::bit_cast<uint64_t>(value);
    constexpr uint64_t sign = uint64_t{1} << 63;
    return (bits & sign) != 0 ? ~bits : bits | sign;
}

double FromOrderedKey(uint64_t key) {
    constexpr uint64_t sign = uint64_t{1} << 63;
    return std::bit_cast<double>((key & sign) != 0 ? key & ~sign : ~key);
}

/// The last key from `start` towards `limit` (inclusive) whose double is
/// shown as `shown`; the doubles shown as one text are one unbroken range.
uint64_t LastShownAs(uint64_t start, uint64_t limit, const QString& shown) {
    const bool up = limit >= start;
    const auto distance = [up](uint64_t from, uint64_t to) { return up ? to - from : from - to; };
    const auto move = [up](uint64_t from, uint64_t by) { return up ? from + by : from - by; };
    // Gallop to a key that is shown differently (or the limit), then bisect.
    uint64_t good = start;
    uint64_t bad = 0;
    bool found = false;
    for (uint64_t step = 1; !found; step *= 2) {
        const uint64_t next = step >= distance(good, limit) ? limit : move(good, step);
        if (next == good) {
            return good;
        }
        if (UserLocale::FormatDouble(FromOrderedKey(next)) == shown) {
            good = next;
        } else {
            bad = next;
            found = true;
        }
    }
    while (distance(good, bad) > 1) {
        const uint64_t middle = move(good, distance(good, bad) / 2);
        if (UserLocale::FormatDouble(FromOrderedKey(middle)) == shown) {
            good = middle;
        } else {
            bad = middle;
        }
    }
    return good;
}

/// A double as an SQL number: the shortest text that reads back as the same
/// double, with a decimal point, whatever the locale.
QString SqlNumber(double value) {
    if (value == 0.0) {
        return QStringLiteral("0");
    }
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

bool IsNameCharacter(QChar c) {
    const char16_t u = c.unicode();
    if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') ||
        u == u'_') {
        return true;
    }
    return QStringView(u"ÄÖÜäöüß").contains(c);
}

} // namespace

QString AddSqlCondition(const QString& sqlText, const QString& condition,
                        const QString& joiningOperator) {
    QString sql = Additional::TrimStrings(
        sqlText, {QStringLiteral(" "), QStringLiteral("\r"), QStringLiteral("\n")});
    const QString cond = Additional::TrimBlanks(condition);

    QString suffix;
    if (sql.endsWith(QLatin1Char(';'))) {
        sql = Additional::LeftPart(sql, -1);
        suffix = QStringLiteral(";");
    }
    if (cond.isEmpty() || sql.isEmpty()) {
        return QString();
    }

    qsizetype w = InStr(1, sql, QStringLiteral(" Where"));
    if (w == 0) {
        w = InStr(1, sql, QStringLiteral("\r\nWhere"));
    }
    qsizetype o = InStrOutsideLiterals(1, sql, QStringLiteral(" Order By"));
    if (o == 0) {
        o = InStrOutsideLiterals(1, sql, QStringLiteral("\r\nOrder By"));
    }

    QString result;
    if (w == 0 && o == 0) {
        result = sql + QStringLiteral(" Where ") + cond;
    } else if (w == 0) {
        // The blank (or CR) in front of Order By ends up on both sides of the
        // new clause; the extra character is harmless to the engine.
        result = sql.left(o) + QStringLiteral(" Where ") + cond + Mid(sql, o);
    } else {
        const qsizetype p = InStr(w, sql, QStringLiteral("Where"));
        result = sql.left(p - 1) + QStringLiteral(" Where (") + cond + QStringLiteral(") ") +
                 joiningOperator + QStringLiteral(" (");
        if (o == 0) {
            result += Mid(sql, p + 5) + QStringLiteral(")");
        } else {
            const qsizetype q = InStr(o, sql, QStringLiteral("Order By"));
            // An Order By in front of the Where (a Where found inside a quoted
            // value, or clauses in the wrong order) leaves nothing between the
            // two; the result is then wrong SQL that the engine refuses, never
            // a crash.
            result += Mid(sql, p + 5, q - p - 5) + QStringLiteral(") ") + Mid(sql, q);
        }
    }
    return result + suffix;
}

QString SqlString(const QString& text) {
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

QString LevelCondition(const QString& column, const QString& value) {
    if (!CatalogueLayout::Items::IsNumberLevel(column)) {
        return column + QStringLiteral(" = ") + SqlString(value);
    }
    double number = 0;
    if (!UserLocale::ParseDouble(value, number)) {
        throw ConversionError(ConversionError::TypeMismatch);
    }
    return NumberCondition(column, number);
}

QString NumberCondition(const QString& column, double number) {
    // The entry is the value as shown, at most 15 significant digits: a
    // catalogue value that needs more (2.0000000000000004, left by a computed
    // field) is shown as "2" too. Every double shown as that text matches.
    const QString shown = UserLocale::FormatDouble(number);
    const uint64_t key = OrderedKey(number);
    const double lowest = FromOrderedKey(LastShownAs(key, OrderedKey(-DBL_MAX), shown));
    const double highest = FromOrderedKey(LastShownAs(key, OrderedKey(DBL_MAX), shown));
    if (lowest == highest) {
        return column + QStringLiteral(" = ") + SqlNumber(lowest);
    }
    return column + QStringLiteral(" BETWEEN ") + SqlNumber(lowest) + QStringLiteral(" AND ") +
           SqlNumber(highest);
}

bool IsPlainName(const QString& name) {
    if (name.isEmpty()) {
        return false;
    }
    for (const QChar c : name) {
        if (!IsNameCharacter(c)) {
            return false;
        }
    }
    return true;
}

bool IsPlainNameList(const QString& list, bool allowDirection) {
    const QStringList items = list.split(QLatin1Char(','));
    for (const QString& rawItem : items) {
        const QString item = Additional::TrimBlanks(rawItem);
        const qsizetype blank = item.indexOf(QLatin1Char(' '));
        if (blank < 0) {
            if (!IsPlainName(item)) {
                return false;
            }
            continue;
        }
        const QString direction = item.mid(blank + 1);
        if (!allowDirection || !IsPlainName(item.left(blank)) ||
            (direction.compare(QLatin1String("ASC"), Qt::CaseInsensitive) != 0 &&
             direction.compare(QLatin1String("DESC"), Qt::CaseInsensitive) != 0)) {
            return false;
        }
    }
    return true;
}

} // namespace AdditionalDB
