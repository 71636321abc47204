/*
 * Recognises PostgreSQL connection URIs and takes the password out of them by cutting the text
 * itself, without building a URL object, so that the remaining parts keep their spelling. Both
 * public functions trim their input and rest on the same scheme check, whose result also tells
 * where the authority part begins.
 */
#include "app/ServerUri.h"

#include <QStringList>
#include <QUrl>

namespace ServerUri {

namespace {

qsizetype schemeLength(const QString& source) {
    for (const QLatin1String scheme :
         {QLatin1String("postgresql://"), QLatin1String("postgres://")}) {
        if (source.startsWith(scheme, Qt::CaseInsensitive)) {
            return scheme.size();
        }
    }
    return -1;
}

} // namespace

bool IsServerUri(const QString& source) {
    return schemeLength(source.trimmed()) > 0;
}

QString WithoutPassword(const QString& uri) {
    const QString text = uri.trimmed();
    const qsizetype start = schemeLength(text);
    if (start < 0) {
        return uri;
    }
    qsizetype authorityEnd = text.size();
    for (qsizetype i = start; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('/') || text.at(i) == QLatin1Char('?')) {
            authorityEnd = i;
            break;
        }
    }
    QString authority = text.mid(start, authorityEnd - start);
    // The last "@" ends the user part, so a password that holds an "@" itself goes as a whole:
    // "u:a@b@host" becomes "u@host".
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    if (at >= 0) {
        // Looking only to the left of the "@" leaves the colon before a port alone.
        const qsizetype colon = authority.left(at).indexOf(QLatin1Char(':'));
        if (colon >= 0) {
            authority.remove(colon, at - colon);
        }
    }
    QString rest = text.mid(authorityEnd);
    const qsizetype question = rest.indexOf(QLatin1Char('?'));
    if (question >= 0) {
        QStringList kept;
        const QStringList parameters =
            rest.mid(question + 1).split(QLatin1Char('&'), Qt::SkipEmptyParts);
        for (const QString& parameter : parameters) {
            // libpq decodes percent escapes in parameter names too.
            const QString name =
                QUrl::fromPercentEncoding(parameter.section(QLatin1Char('='), 0, 0).toUtf8())
                    .trimmed();
            if (name.compare(QLatin1String("password"), Qt::CaseInsensitive) != 0) {
                kept << parameter;
            }
        }
        // The "?" is cut off too and comes back only when a parameter is left.
        rest = rest.left(question);
        if (!kept.isEmpty()) {
            rest += QLatin1Char('?') + kept.join(QLatin1Char('&'));
        }
    }
    return text.left(start) + authority + rest;
}

} // namespace ServerUri
