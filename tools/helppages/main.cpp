// Writes a page of the help file for the compiler: the source page is UTF-8,
// the help file declares the German Windows code page, and help viewers
// differ in which of the two they believe. Every character outside ASCII is
// therefore written as an HTML character reference ("&#xE4;" for "ä"), and
// the page's declared character set is that of the help file, so that every
// viewer shows the same text.
//
//   stelvarn-helppages QUELLE ZIEL
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QString>
#include <QStringDecoder>

#include <cstdio>

namespace {

int fail(const QString& text) {
    std::fprintf(stderr, "stelvarn-helppages: %s\n", qPrintable(text));
    return 1;
}

/// The page with every non-ASCII character as a numeric reference.
QByteArray asciiPage(const QString& page) {
    QByteArray ascii;
    ascii.reserve(page.size() + page.size() / 8);
    const QList<uint> codePoints = page.toUcs4();
    for (const uint c : codePoints) {
        if (c < 0x80) {
            ascii.append(static_cast<char>(c));
        } else {
            ascii.append("&#x" + QByteArray::number(c, 16).toUpper() + ';');
        }
    }
    return ascii;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 3) {
        return fail(QStringLiteral("Aufruf: stelvarn-helppages QUELLE ZIEL"));
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QString target = QString::fromLocal8Bit(argv[2]);
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        return fail(QStringLiteral("%1: %2").arg(source, in.errorString()));
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString page = utf8.decode(in.readAll());
    if (utf8.hasError()) {
        return fail(QStringLiteral("%1 ist kein gültiges UTF-8").arg(source));
    }
    if (page.startsWith(QChar(0xFEFF))) {
        page.remove(0, 1);
    }
    static const QRegularExpression declared(QStringLiteral(R"((charset\s*=\s*["']?)utf-8)"),
                                             QRegularExpression::CaseInsensitiveOption);
    page.replace(declared, QStringLiteral("\\1windows-1252"));

    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(asciiPage(page)) < 0 || !out.commit()) {
        return fail(QStringLiteral("%1: %2").arg(target, out.errorString()));
    }
    return 0;
}
