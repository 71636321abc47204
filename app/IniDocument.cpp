/*
 * Reads a settings file into decoded lines that keep their source bytes, answers lookups on the
 * text and writes the lines back. Load passes the bytes through FromBytes to one of two loaders,
 * which also settle the encoding and line end for new text. Lookups and edits find their place
 * with findSection and keyValue; an edit puts in lines without source bytes, and ToBytes encodes
 * the text of just those, so an unedited document comes back byte for byte. Where a section name
 * occurs twice, the first one counts, for reading as for writing.
 */
#include "app/IniDocument.h"

#include "app/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// No byte makes this fail, so it can serve as the fallback for lines that are not UTF-8. Byte 0x80
// takes table entry 0, U+20AC; byte 0xE4 is outside the table and stays U+00E4.
QString decodeCp1252(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        // Where char is signed, byte 0x80 would compare as -128 and miss the table.
        const auto b = static_cast<unsigned char>(c);
        text.append(b >= 0x80 && b < 0xA0 ? QChar(kCp1252High[b - 0x80]) : QChar(b));
    }
    return text;
}

QByteArray encodeCp1252(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            bytes.append(static_cast<char>(u));
            continue;
        }
        // A character the code page lacks becomes '?'. The loop sees UTF-16 units, so a surrogate
        // pair gives two of them.
        char mapped = '?';
        for (int i = 0; i < 32; ++i) {
            // U+FFFD fills the unused table slots. Without the second test it would match slot 1
            // and be written as byte 0x81 instead of '?'.
            if (kCp1252High[i] == u && u != 0xFFFD) {
                mapped = static_cast<char>(0x80 + i);
                break;
            }
        }
        bytes.append(mapped);
    }
    return bytes;
}

/// The line as UTF-8 when it is valid UTF-8 (a byte-order mark in it stays
/// a character), else nothing.
std::optional<QString> decodeUtf8(const QByteArray& bytes) {
    // Stateless makes a sequence cut off at the end of the line an error, instead of bytes held
    // back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder(bytes);
    // The conversion runs when the decoder's result is turned into the QString above, so the error
    // flag has to be asked after that.
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

// ASCII bytes read the same in UTF-8 and Windows-1252, so loadBytes does not take such a line as a
// sign of UTF-8.
bool isAscii(const QByteArray& bytes) {
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

/// The content of a line without its line end (LF, or CR LF).
QByteArray withoutLineEnd(QByteArray bytes, qsizetype unit, bool bigEndian) {
    const auto endsWithUnit = [&](char16_t u) {
        // A blank line is empty once its LF is chopped, and the CR test then must not touch a last
        // byte.
        if (bytes.size() < unit) {
            return false;
        }
        if (unit == 1) {
            return bytes.back() == static_cast<char>(u);
        }
        const auto hi = static_cast<unsigned char>(bytes[bytes.size() - (bigEndian ? 2 : 1)]);
        const auto lo = static_cast<unsigned char>(bytes[bytes.size() - (bigEndian ? 1 : 2)]);
        return static_cast<char16_t>(hi << 8 | lo) == u;
    };
    // CR goes only together with an LF after it. A last line that ends in a bare CR keeps it in
    // its text.
    if (endsWithUnit(u'\n')) {
        bytes.chop(unit);
        if (endsWithUnit(u'\r')) {
            bytes.chop(unit);
        }
    }
    return bytes;
}

// Code units are copied unchecked, so a lone surrogate survives here and encodeUtf16 would give
// the same two bytes back.
QString decodeUtf16(const QByteArray& bytes, bool bigEndian) {
    QString text;
    text.reserve(bytes.size() / 2);
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        text.append(QChar(static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a))));
    }
    return text;
}

QByteArray encodeUtf16(const QString& text, bool bigEndian) {
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (const QChar ch : text) {
        const char hi = static_cast<char>(ch.unicode() >> 8);
        const char lo = static_cast<char>(ch.unicode() & 0xFF);
        bytes.append(bigEndian ? hi : lo);
        bytes.append(bigEndian ? lo : hi);
    }
    return bytes;
}

bool isComment(const QString& trimmed) {
    return trimmed.startsWith(QLatin1Char(';'));
}

} // namespace

IniDocument IniDocument::Load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        IniDocument missing;
        // A file that is there (a link to nothing counts as missing) but
        // cannot be opened: no permission, a folder, an I/O error.
        missing.readFailed_ = QFileInfo::exists(path);
        return missing;
    }
    const QByteArray data = file.readAll();
    // readAll returns what it got before an error, so the result alone does not show a failure.
    // The partial data is dropped, because saving it would cut off the rest of the file.
    if (file.error() != QFileDevice::NoError) {
        IniDocument unread;
        unread.readFailed_ = true;
        return unread;
    }
    IniDocument doc = FromBytes(data);
    doc.existed_ = true;
    return doc;
}

IniDocument IniDocument::FromBytes(const QByteArray& data) {
    IniDocument doc;
    doc.existed_ = true;
    // A UTF-8 mark is left to loadBytes, since such a file is still decoded line by line.
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
        doc.loadUtf16(data);
    } else {
        doc.loadBytes(data);
    }
    return doc;
}

void IniDocument::loadUtf16(const QByteArray& data) {
    const bool bigEndian = data.startsWith("\xFE\xFF");
    encoding_ = bigEndian ? Encoding::Utf16BE : Encoding::Utf16LE;
    bom_ = data.left(2);
    // Files of the Windows editor's "Unicode" end their lines with CR LF.
    crlf_ = true;
    bool sawLineEnd = false;
    bool sawCrLf = false;
    const char16_t lf = u'\n';
    // An odd last byte is no character: it is kept apart and stays last.
    const qsizetype size = data.size() % 2 == 0 ? data.size() : data.size() - 1;
    tail_ = data.mid(size);
    qsizetype start = 2;
    while (start < size) {
        qsizetype end = start;
        // Steps by code units, not bytes: U+010A in little endian is 0A 01, and a search for the
        // byte 0A would end the line inside it. Both `end` and `size` are even, so data[end + 1]
        // stays in range.
        while (end < size) {
            const auto a = static_cast<unsigned char>(data[end]);
            const auto b = static_cast<unsigned char>(data[end + 1]);
            end += 2;
            if (static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a)) == lf) {
                break;
            }
        }
        Line line;
        line.original = data.mid(start, end - start);
        const QByteArray content = withoutLineEnd(line.original, 2, bigEndian);
        // The difference in size tells the line end. "a" with CR LF has 6 bytes and 2 of content,
        // so 2 + 4 matches; with LF alone it has 4, and only the first test holds.
        if (content.size() + 2 <= line.original.size()) {
            sawLineEnd = true;
            sawCrLf = sawCrLf || content.size() + 4 == line.original.size();
        }
        line.text = decodeUtf16(content, bigEndian);
        lines_.push_back(std::move(line));
        start = end;
    }
    // One CR LF is enough to choose CR LF for new lines. LF is chosen when the line ends found are
    // all bare LF; with none found the default above stays.
    if (sawLineEnd) {
        crlf_ = sawCrLf;
    }
}

void IniDocument::loadBytes(const QByteArray& data) {
    qsizetype start = 0;
    if (data.startsWith("\xEF\xBB\xBF")) {
        // Left in the text, the mark would stand before the '[' of a header on the first line, and
        // sectionName would not see the section.
        bom_ = data.left(3);
        start = 3;
    }
    bool multibyteUtf8 = false;
    // These flags pick the encoding of new text. Lines that are not UTF-8 give Windows-1252, but
    // one line with multibyte UTF-8 outweighs them all.
    bool windows1252 = false;
    while (start < data.size()) {
        qsizetype end = data.indexOf('\n', start);
        end = end < 0 ? data.size() : end + 1;
        Line line;
        line.original = data.mid(start, end - start);
        const QByteArray content = withoutLineEnd(line.original, 1, false);
        // Two bytes more than the content means CR LF. Once set it stays set; a file without any
        // CR LF, an empty one too, gets LF for new lines.
        crlf_ = crlf_ || content.size() + 2 == line.original.size();
        if (auto text = decodeUtf8(content)) {
            multibyteUtf8 = multibyteUtf8 || !isAscii(content);
            line.text = std::move(*text);
        } else {
            windows1252 = true;
            line.text = decodeCp1252(content);
        }
        lines_.push_back(std::move(line));
        start = end;
    }
    // New text follows the file: Windows-1252 for a file written on Windows,
    // UTF-8 for one with a UTF-8 mark or UTF-8 text, and for new files.
    encoding_ =
        windows1252 && !multibyteUtf8 && bom_.isEmpty() ? Encoding::Windows1252 : Encoding::Utf8;
}

QByteArray IniDocument::encode(const QString& text) const {
    switch (encoding_) {
    case Encoding::Windows1252:
        return encodeCp1252(text);
    case Encoding::Utf16LE:
        return encodeUtf16(text, false);
    case Encoding::Utf16BE:
        return encodeUtf16(text, true);
    case Encoding::Utf8:
        break;
    }
    return text.toUtf8();
}

QByteArray IniDocument::lineBytes(std::size_t i) const {
    const Line& line = lines_[i];
    // The line end is encoded too: in UTF-16 CR LF takes four bytes.
    const QByteArray eol = encode(crlf_ ? QStringLiteral("\r\n") : QStringLiteral("\n"));
    // A loaded line has at least one byte, as even a blank one holds its LF, so empty original
    // bytes mark a new line.
    if (line.original.isEmpty()) {
        return encode(line.text) + eol;
    }
    // A last line without line end gets one when lines follow it now.
    if (i + 1 < lines_.size() && !line.original.endsWith(encode(QStringLiteral("\n")))) {
        // With the content "[A]\nx=1", setting y to 2 in A puts a line after "x=1". That line now
        // gets its LF here, else the result would read "x=1y=2".
        return line.original + eol;
    }
    return line.original;
}

QByteArray IniDocument::ToBytes() const {
    QByteArray data = bom_;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        data += lineBytes(i);
    }
    // Without edits this gives the loaded bytes again. The odd byte goes after any appended lines,
    // so it cannot shift the byte pairs of the text.
    return data + tail_;
}

std::optional<std::pair<qsizetype, qsizetype>>
IniDocument::SectionContentBytes(const QString& sect) const {
    const auto range = findSection(sect);
    if (!range) {
        return std::nullopt;
    }
    const auto [first, end] = contentLines(*range);
    qsizetype offset = bom_.size();
    std::pair<qsizetype, qsizetype> bytes;
    for (std::size_t i = 0; i <= end; ++i) {
        if (i == first) {
            bytes.first = offset;
        }
        if (i == end) {
            bytes.second = offset;
            break;
        }
        offset += lineBytes(i).size();
    }
    return bytes;
}

bool IniDocument::Save(const QString& path, QString* error) const {
    if (readFailed_) {
        if (error) {
            *error = QStringLiteral("Datei kann nicht gelesen werden");
        }
        return false;
    }
    return AtomicFile::Write(path, ToBytes(), error);
}

std::optional<QString> IniDocument::sectionName(const QString& line) {
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(QLatin1Char('['))) {
        return std::nullopt;
    }
    // The first ']' closes the name and what follows it is ignored: "[ A ] x" gives "A". "[]" is a
    // header too, with an empty name.
    const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
    if (close < 0) {
        return std::nullopt;
    }
    return trimmed.mid(1, close - 1).trimmed();
}

std::optional<std::pair<QString, QString>> IniDocument::keyValue(const QString& line) {
    const QString trimmed = line.trimmed();
    // A ';' starts a comment only at the front of a line: "x=1 ; y" has the value "1 ; y". A line
    // with '[' but no ']' is no header and passes on as a key.
    if (trimmed.isEmpty() || isComment(trimmed) || sectionName(trimmed)) {
        return std::nullopt;
    }
    const qsizetype eq = trimmed.indexOf(QLatin1Char('='));
    if (eq < 0) {
        return std::make_pair(trimmed, QString());
    }
    // Splits at the first '=', so "a = b=c" gives "a" and "b=c".
    return std::make_pair(trimmed.left(eq).trimmed(), trimmed.mid(eq + 1).trimmed());
}

std::optional<std::pair<std::size_t, std::size_t>>
IniDocument::findSection(const QString& sect) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const auto name = sectionName(lines_[i].text);
        // Names match without regard to case or outer blanks. Lines before the first header belong
        // to no section and are never found.
        if (!name || name->compare(sect.trimmed(), Qt::CaseInsensitive) != 0) {
            continue;
        }
        // For the lines "[A]", "x=1", "[B]" a search for "a" returns {0, 2}. The end is the next
        // header of any name, or the number of lines.
        std::size_t end = i + 1;
        while (end < lines_.size() && !sectionName(lines_[end].text)) {
            ++end;
        }
        return std::make_pair(i, end);
    }
    return std::nullopt;
}

std::optional<QString> IniDocument::Value(const QString& sect, const QString& key) const {
    const auto range = findSection(sect);
    if (!range) {
        return std::nullopt;
    }
    for (std::size_t i = range->first + 1; i < range->second; ++i) {
        const auto kv = keyValue(lines_[i].text);
        // The first matching key wins, as in SetValue and RemoveKey. A key without a value gives
        // an empty string, not nothing.
        if (kv && kv->first.compare(key.trimmed(), Qt::CaseInsensitive) == 0) {
            QString value = kv->second;
            // A value in matching quotes is read without them.
            if (value.size() >= 2 &&
                ((value.front() == QLatin1Char('"') && value.back() == QLatin1Char('"')) ||
                 (value.front() == QLatin1Char('\'') && value.back() == QLatin1Char('\'')))) {
                // One pair of quotes comes off and blanks inside it stay. The size test above
                // keeps a lone quote character from counting as a pair.
                value = value.mid(1, value.size() - 2);
            }
            return value;
        }
    }
    return std::nullopt;
}

std::optional<QStringList> IniDocument::SectionLines(const QString& sect) const {
    const auto range = findSection(sect);
    if (!range) {
        return std::nullopt;
    }
    QStringList result;
    for (std::size_t i = range->first + 1; i < range->second; ++i) {
        const auto kv = keyValue(lines_[i].text);
        if (!kv) {
            continue;
        }
        // keyValue gives an empty value for both "k" and "k=", so the raw text decides which form
        // is returned. Quotes stay, unlike in Value.
        const bool bare = !lines_[i].text.contains(QLatin1Char('='));
        result.append(bare ? kv->first : kv->first + QLatin1Char('=') + kv->second);
    }
    return result;
}

IniDocument::Line IniDocument::newLine(const QString& text) const {
    // The empty original bytes make lineBytes encode the text and add a line end.
    return Line{text, {}};
}

void IniDocument::SetValue(const QString& sect, const QString& key, const QString& value) {
    const auto range = findSection(sect);
    if (!range) {
        // One blank line sets the new section off from the text before it, unless the document is
        // empty or already ends in a blank line.
        if (!lines_.empty() && !lines_.back().text.trimmed().isEmpty()) {
            lines_.push_back(newLine(QString()));
        }
        lines_.push_back(newLine(QLatin1Char('[') + sect + QLatin1Char(']')));
        lines_.push_back(newLine(key + QLatin1Char('=') + value));
        return;
    }
    // Starts at the header, so a key for an empty section goes right below it. Otherwise the new
    // key follows the last line that is not blank, comments included, and the blank lines before
    // the next header stay behind it.
    std::size_t lastContent = range->first;
    for (std::size_t i = range->first + 1; i < range->second; ++i) {
        const auto kv = keyValue(lines_[i].text);
        if (kv && kv->first.compare(key.trimmed(), Qt::CaseInsensitive) == 0) {
            // The key keeps its spelling from the file, but blanks around '=' are lost: "Key = 1"
            // becomes "Key=2".
            lines_[i] = newLine(kv->first + QLatin1Char('=') + value);
            return;
        }
        if (!lines_[i].text.trimmed().isEmpty()) {
            lastContent = i;
        }
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(lastContent + 1),
                  newLine(key + QLatin1Char('=') + value));
}

std::pair<std::size_t, std::size_t>
IniDocument::contentLines(std::pair<std::size_t, std::size_t> section) const {
    // Blank lines that separate the section from the next one stay.
    std::size_t end = section.second;
    // Stops right after the header, so a section of blank lines only gives an empty range and
    // keeps them.
    while (end > section.first + 1 && lines_[end - 1].text.trimmed().isEmpty()) {
        --end;
    }
    return {section.first + 1, end};
}

void IniDocument::ReplaceSection(const QString& sect, const QStringList& newLines) {
    auto range = findSection(sect);
    if (!range) {
        if (!lines_.empty() && !lines_.back().text.trimmed().isEmpty()) {
            lines_.push_back(newLine(QString()));
        }
        lines_.push_back(newLine(QLatin1Char('[') + sect + QLatin1Char(']')));
        for (const QString& line : newLines) {
            lines_.push_back(newLine(line));
        }
        return;
    }
    const auto [first, end] = contentLines(*range);
    // Erasing starts at `first`, so that index still marks the insertion point afterwards.
    // Iterators would not survive, which is why the insert below calls begin() again.
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(first),
                 lines_.begin() + static_cast<std::ptrdiff_t>(end));
    std::vector<Line> inserted;
    for (const QString& line : newLines) {
        inserted.push_back(newLine(line));
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(first), inserted.begin(),
                  inserted.end());
}

bool IniDocument::RemoveSection(const QString& sect) {
    const auto range = findSection(sect);
    if (!range) {
        return false;
    }
    // The range runs to the next header, so the blank lines and comments in front of that header
    // go as well.
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(range->first),
                 lines_.begin() + static_cast<std::ptrdiff_t>(range->second));
    return true;
}

bool IniDocument::RemoveKey(const QString& sect, const QString& key) {
    const auto range = findSection(sect);
    if (!range) {
        return false;
    }
    for (std::size_t i = range->first + 1; i < range->second; ++i) {
        const auto kv = keyValue(lines_[i].text);
        if (kv && kv->first.compare(key.trimmed(), Qt::CaseInsensitive) == 0) {
            // The erase shifts the later lines down and makes the range stale, so the search ends
            // here. A second line with the same key stays.
            lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}
