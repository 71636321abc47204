#include "catalogue/AdditionalDB.h"

#include "app/Additional.h"
#include "app/Errors.h"
#include "app/UserLocale.h"

#include <QStringList>

namespace AdditionalDB {
namespace {

/// Position (from 1) of the first case-insensitive occurrence of `needle` in
/// `text` at or after position `from`; 0 when there is none.
qsizetype InStr(qsizetype from, const QString& text, const QString& needle) {
    const qsizetype index = text.indexOf(needle, from - 1, Qt::CaseInsensitive);
    return index < 0 ? 0 : index + 1;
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
    qsizetype o = InStr(1, sql, QStringLiteral(" Order By"));
    if (o == 0) {
        o = InStr(1, sql, QStringLiteral("\r\nOrder By"));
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
            // An Order By found in front of the Where (inside a quoted value)
            // leaves nothing between the two; the result is then wrong SQL that
            // the engine refuses, never a crash.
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
    if (!column.startsWith(QLatin1Char('Z'))) {
        return column + QStringLiteral(" = ") + SqlString(value);
    }
    double number = 0;
    if (!UserLocale::ParseDouble(value, number)) {
        throw ConversionError(ConversionError::TypeMismatch);
    }
    // Round trip through the user's format, then the decimal point SQL needs
    // (whatever separator the locale has: a comma, a point or another sign).
    QString text = UserLocale::FormatDouble(number);
    text.replace(UserLocale::DecimalSeparator(), QStringLiteral("."));
    return column + QStringLiteral(" = ") + text;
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
