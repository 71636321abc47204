// The help file reads the same in every help viewer: each page as it comes
// out of the compiled file (read with chmlib, as any viewer does) holds only
// ASCII bytes, so the code page a viewer applies cannot change it, and its
// text, the character references resolved, is the text of its UTF-8 source
// in docs/hilfe/, every umlaut and typographic quote included.
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTextDocumentFragment>

#include <chm_lib.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

/// One file of the help file as chmlib hands it out; empty when missing.
QByteArray extract(chmFile* chm, const QString& name) {
    chmUnitInfo unit{};
    const QByteArray path = ('/' + name).toUtf8();
    if (chm_resolve_object(chm, path.constData(), &unit) != CHM_RESOLVE_SUCCESS) {
        return {};
    }
    QByteArray bytes(static_cast<qsizetype>(unit.length), '\0');
    const LONGINT64 read = chm_retrieve_object(
        chm, &unit, reinterpret_cast<unsigned char*>(bytes.data()), 0, unit.length);
    bytes.truncate(read < 0 ? 0 : static_cast<qsizetype>(read));
    return bytes;
}

QString plainText(const QString& html) {
    return QTextDocumentFragment::fromHtml(html).toPlainText();
}

TEST(HelpFileText, EveryPageKeepsEveryNonAsciiCharacterInEveryViewer) {
    const std::unique_ptr<chmFile, void (*)(chmFile*)> chm(
        chm_open(QFile::encodeName(QStringLiteral(STELVARN_HELP_FILE)).constData()), chm_close);
    ASSERT_TRUE(chm) << STELVARN_HELP_FILE;
    const QStringList pages =
        QDir(QStringLiteral("docs/hilfe")).entryList({QStringLiteral("*.htm")}, QDir::Files);
    ASSERT_FALSE(pages.isEmpty());
    QString allSourceText;
    for (const QString& page : pages) {
        SCOPED_TRACE(page.toStdString());
        QFile source(QStringLiteral("docs/hilfe/") + page);
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        const QString sourceText = plainText(QString::fromUtf8(source.readAll()));
        allSourceText += sourceText;

        const QByteArray compiled = extract(chm.get(), page);
        ASSERT_FALSE(compiled.isEmpty());
        for (const char byte : compiled) {
            ASSERT_LT(static_cast<unsigned char>(byte), 0x80) << "a byte outside ASCII";
        }
        // Read as the help file declares (German, Windows-1252) and as UTF-8:
        // both give the source's text.
        const QString asDeclared = plainText(QStringDecoder("windows-1252").decode(compiled));
        EXPECT_EQ(asDeclared, sourceText);
        EXPECT_EQ(plainText(QString::fromUtf8(compiled)), sourceText);
        for (const QChar c : sourceText) {
            if (c.unicode() >= 0x80 && !asDeclared.contains(c)) {
                ADD_FAILURE() << "lost: U+" << std::hex << static_cast<int>(c.unicode());
            }
        }
    }
    // The pages hold what the test is about.
    for (const QChar c : QStringLiteral("äöüßÜ„“")) {
        EXPECT_TRUE(allSourceText.contains(c)) << std::hex << static_cast<int>(c.unicode());
    }
}

} // namespace
