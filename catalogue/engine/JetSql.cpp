#include "catalogue/engine/JetSql.h"

#include "app/Variant.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>

#include <vector>

namespace engine::JetSql {

namespace {

bool isIdentStart(QChar c) {
    return c.isLetter() || c == QLatin1Char('_') || c.unicode() >= 0x80;
}

bool isIdentPart(QChar c) {
    return isIdentStart(c) || c.isDigit() || c == QLatin1Char('$');
}

bool isAscii(const QString& s) {
    for (const QChar c : s) {
        if (c.unicode() >= 0x80) {
            return false;
        }
    }
    return true;
}

QString quoted(const QString& name) {
    QString escaped = name;
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString literal(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

/// Finds the end of a quoted run that starts at `start` (the opening quote)
/// and doubles its closing character as escape; returns the index after it
/// or the text's length when it is not closed.
qsizetype endOfQuoted(const QString& s, qsizetype start, QChar close, bool doubledEscape) {
    qsizetype i = start + 1;
    while (i < s.size()) {
        if (s[i] == close) {
            if (doubledEscape && i + 1 < s.size() && s[i + 1] == close) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return s.size();
}

} // namespace

bool ParseDateLiteral(const QString& text, double& serial) {
    static const QRegularExpression iso(QStringLiteral(
        R"(^\s*(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T]+(\d{1,2}):(\d{2})(?::(\d{2}))?)?\s*$)"));
    static const QRegularExpression us(QStringLiteral(
        R"(^\s*(\d{1,2})/(\d{1,2})/(\d{2,4})(?:\s+(\d{1,2}):(\d{2})(?::(\d{2}))?)?\s*$)"));
    int year = 0;
    int month = 0;
    int day = 0;
    QRegularExpressionMatch m = iso.match(text);
    if (m.hasMatch()) {
        year = m.captured(1).toInt();
        month = m.captured(2).toInt();
        day = m.captured(3).toInt();
    } else {
        m = us.match(text);
        if (!m.hasMatch()) {
            return false;
        }
        month = m.captured(1).toInt();
        day = m.captured(2).toInt();
        year = m.captured(3).toInt();
        if (m.captured(3).size() <= 2) {
            year += year < 30 ? 2000 : 1900;
        }
    }
    const QDate date(year, month, day);
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!date.isValid() || !time.isValid()) {
        return false;
    }
    serial = DateToSerial(QDateTime(date, time));
    return true;
}

Translation ToSqlite(const QString& sql, const NameLookup& lookup) {
    Translation result;
    QString& out = result.sql;
    out.reserve(sql.size() + 16);

    int depth = 0;
    // State of the top-level statement for the DISTINCT check.
    int topWords = 0;
    bool firstIsSelect = false;
    bool secondIsDistinct = false;
    bool topOrderOrLimit = false;

    // TOP n: a SELECT waiting for its TOP (the depth it stands at, -1 for
    // none), the
    // limits still to write (at the end of the SELECT of that depth), and
    // where the last token that is no comment, blank or semicolon ended.
    int selectAt = -1;
    struct PendingLimit {
        int depth;
        qint64 count;
    };
    std::vector<PendingLimit> limits;
    qsizetype lastToken = 0;
    std::optional<qint64> topLevelTop;

    const auto canonical = [&lookup](const QString& name) {
        return lookup ? lookup(name) : QString();
    };

    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n) {
        const QChar c = sql[i];
        // Comments pass unchanged.
        if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            end = end < 0 ? n : end;
            out += QStringView(sql).mid(i, end - i);
            i = end;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            end = end < 0 ? n : end + 2;
            out += QStringView(sql).mid(i, end - i);
            i = end;
            continue;
        }
        if (c == QLatin1Char('\'')) {
            const qsizetype end = endOfQuoted(sql, i, c, true);
            out += QStringView(sql).mid(i, end - i);
            i = end;
            lastToken = out.size();
            selectAt = -1;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('[') || c == QLatin1Char('`')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            const qsizetype end = endOfQuoted(sql, i, close, c != QLatin1Char('['));
            const bool closed = end <= n && sql[end - 1] == close && end - i >= 2;
            if (!closed) {
                out += QStringView(sql).mid(i);
                i = n;
                continue;
            }
            QString name = sql.mid(i + 1, end - i - 2);
            if (c != QLatin1Char('[')) {
                name.replace(QString(2, close), QString(close));
            }
            const QString stored = canonical(name);
            if (!stored.isEmpty()) {
                out += quoted(stored);
            } else if (c == QLatin1Char('"')) {
                // Jet reads double quotes as a text literal.
                out += literal(name);
            } else {
                out += QStringView(sql).mid(i, end - i);
            }
            ++topWords;
            i = end;
            lastToken = out.size();
            selectAt = -1;
            continue;
        }
        if (c == QLatin1Char('#')) {
            const qsizetype end = sql.indexOf(QLatin1Char('#'), i + 1);
            double serial = 0;
            if (end > i && ParseDateLiteral(sql.mid(i + 1, end - i - 1), serial)) {
                out += QString::number(serial, 'g', 17);
                i = end + 1;
                lastToken = out.size();
                selectAt = -1;
                continue;
            }
            out += c;
            ++i;
            continue;
        }
        if (isIdentStart(c)) {
            qsizetype end = i + 1;
            while (end < n && isIdentPart(sql[end])) {
                ++end;
            }
            const QString word = sql.mid(i, end - i);
            if (selectAt == depth && word.compare(QLatin1String("TOP"), Qt::CaseInsensitive) == 0) {
                // TOP, blanks, a whole number, and no PERCENT after it.
                qsizetype j = end;
                while (j < n && sql[j].isSpace()) {
                    ++j;
                }
                qsizetype digits = j;
                while (digits < n && sql[digits].isDigit()) {
                    ++digits;
                }
                qsizetype after = digits;
                while (after < n && sql[after].isSpace()) {
                    ++after;
                }
                bool ok =
                    digits > j && (digits >= n || !isIdentPart(sql[digits])) &&
                    (digits >= n || sql[digits] != QLatin1Char('.')) &&
                    sql.mid(after, 7).compare(QLatin1String("PERCENT"), Qt::CaseInsensitive) != 0;
                const qint64 count = ok ? sql.mid(j, digits - j).toLongLong(&ok) : 0;
                if (ok) {
                    limits.push_back(PendingLimit{depth, count});
                    selectAt = -1;
                    i = after;
                    continue;
                }
            }
            i = end;
            if (word.compare(QLatin1String("SELECT"), Qt::CaseInsensitive) == 0) {
                selectAt = depth;
            } else if (selectAt == depth &&
                       (word.compare(QLatin1String("DISTINCT"), Qt::CaseInsensitive) == 0 ||
                        word.compare(QLatin1String("ALL"), Qt::CaseInsensitive) == 0)) {
                // TOP may follow.
            } else {
                selectAt = -1;
            }
            if (word.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0) {
                out += QLatin1String("-1");
                lastToken = out.size();
                continue;
            }
            if (word.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0) {
                out += QLatin1Char('0');
                lastToken = out.size();
                continue;
            }
            if (depth == 0) {
                if (topWords == 0) {
                    firstIsSelect = word.compare(QLatin1String("SELECT"), Qt::CaseInsensitive) == 0;
                } else if (topWords == 1) {
                    secondIsDistinct =
                        word.compare(QLatin1String("DISTINCT"), Qt::CaseInsensitive) == 0;
                }
                if (word.compare(QLatin1String("ORDER"), Qt::CaseInsensitive) == 0 ||
                    word.compare(QLatin1String("LIMIT"), Qt::CaseInsensitive) == 0) {
                    topOrderOrLimit = true;
                }
                ++topWords;
            }
            if (!isAscii(word)) {
                const QString stored = canonical(word);
                if (!stored.isEmpty() && stored != word) {
                    out += quoted(stored);
                    lastToken = out.size();
                    continue;
                }
            }
            out += word;
            lastToken = out.size();
            continue;
        }
        if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            // The end of a subquery ends its TOP.
            while (!limits.empty() && limits.back().depth == depth) {
                out.insert(lastToken, QStringLiteral(" LIMIT %1").arg(limits.back().count));
                limits.pop_back();
            }
            --depth;
        }
        out += c;
        ++i;
        if (!c.isSpace() && c != QLatin1Char(';')) {
            lastToken = out.size();
            selectAt = -1;
        }
    }
    result.distinctWithoutOrder = firstIsSelect && secondIsDistinct && !topOrderOrLimit;
    for (auto it = limits.rbegin(); it != limits.rend(); ++it) {
        if (it->depth == 0 && result.distinctWithoutOrder) {
            // Jet's distinct rows come sorted; the first n after sorting.
            result.top = it->count;
            continue;
        }
        out.insert(lastToken, QStringLiteral(" LIMIT %1").arg(it->count));
    }
    return result;
}

} // namespace engine::JetSql
