#include "app/IniDocument.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

QString decodeCp1252(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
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
        char mapped = '?';
        for (int i = 0; i < 32; ++i) {
            if (kCp1252High[i] == u && u != 0xFFFD) {
                mapped = static_cast<char>(0x80 + i);
                break;
            }
        }
        bytes.append(mapped);
    }
    return bytes;
}

bool isValidUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString ignored = decoder(bytes);
    return !decoder.hasError();
}

bool isComment(const QString& trimmed) {
    return trimmed.startsWith(QLatin1Char(';'));
}

} // namespace

IniDocument IniDocument::Load(const QString& path) {
    IniDocument doc;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return doc;
    }
    doc.existed_ = true;
    const QByteArray data = file.readAll();
    doc.utf8_ = isValidUtf8(data);
    doc.crlf_ = data.contains("\r\n");
    doc.endsWithNewline_ = data.isEmpty() || data.endsWith('\n');

    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype end = data.indexOf('\n', start);
        end = end < 0 ? data.size() : end + 1;
        Line line;
        line.original = data.mid(start, end - start);
        QByteArray content = line.original;
        if (content.endsWith('\n')) {
            content.chop(1);
        }
        if (content.endsWith('\r')) {
            content.chop(1);
        }
        if (start == 0 && content.startsWith("\xEF\xBB\xBF")) {
            content.remove(0, 3);
        }
        line.text = doc.utf8_ ? QString::fromUtf8(content) : decodeCp1252(content);
        doc.lines_.push_back(std::move(line));
        start = end;
    }
    return doc;
}

QByteArray IniDocument::encode(const QString& text) const {
    return utf8_ ? text.toUtf8() : encodeCp1252(text);
}

bool IniDocument::Save(const QString& path) const {
    const QByteArray eol = crlf_ ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
    QByteArray data;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        if (line.original.isEmpty()) {
            data += encode(line.text) + eol;
            continue;
        }
        data += line.original;
        // A last line without line end gets one when lines follow it now.
        if (!line.original.endsWith('\n') && i + 1 < lines_.size()) {
            data += eol;
        }
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

std::optional<QString> IniDocument::sectionName(const QString& line) {
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(QLatin1Char('['))) {
        return std::nullopt;
    }
    const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
    if (close < 0) {
        return std::nullopt;
    }
    return trimmed.mid(1, close - 1).trimmed();
}

std::optional<std::pair<QString, QString>> IniDocument::keyValue(const QString& line) {
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || isComment(trimmed) || sectionName(trimmed)) {
        return std::nullopt;
    }
    const qsizetype eq = trimmed.indexOf(QLatin1Char('='));
    if (eq < 0) {
        return std::make_pair(trimmed, QString());
    }
    return std::make_pair(trimmed.left(eq).trimmed(), trimmed.mid(eq + 1).trimmed());
}

std::optional<std::pair<std::size_t, std::size_t>>
IniDocument::findSection(const QString& sect) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const auto name = sectionName(lines_[i].text);
        if (!name || name->compare(sect.trimmed(), Qt::CaseInsensitive) != 0) {
            continue;
        }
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
        if (kv && kv->first.compare(key.trimmed(), Qt::CaseInsensitive) == 0) {
            QString value = kv->second;
            // A value in matching quotes is read without them.
            if (value.size() >= 2 &&
                ((value.front() == QLatin1Char('"') && value.back() == QLatin1Char('"')) ||
                 (value.front() == QLatin1Char('\'') && value.back() == QLatin1Char('\'')))) {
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
        const bool bare = !lines_[i].text.contains(QLatin1Char('='));
        result.append(bare ? kv->first : kv->first + QLatin1Char('=') + kv->second);
    }
    return result;
}

IniDocument::Line IniDocument::newLine(const QString& text) const {
    return Line{text, {}};
}

void IniDocument::SetValue(const QString& sect, const QString& key, const QString& value) {
    const auto range = findSection(sect);
    if (!range) {
        if (!lines_.empty() && !lines_.back().text.trimmed().isEmpty()) {
            lines_.push_back(newLine(QString()));
        }
        lines_.push_back(newLine(QLatin1Char('[') + sect + QLatin1Char(']')));
        lines_.push_back(newLine(key + QLatin1Char('=') + value));
        return;
    }
    std::size_t lastContent = range->first;
    for (std::size_t i = range->first + 1; i < range->second; ++i) {
        const auto kv = keyValue(lines_[i].text);
        if (kv && kv->first.compare(key.trimmed(), Qt::CaseInsensitive) == 0) {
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
    // Blank lines that separate the section from the next one stay.
    std::size_t end = range->second;
    while (end > range->first + 1 && lines_[end - 1].text.trimmed().isEmpty()) {
        --end;
    }
    const auto first = lines_.begin() + static_cast<std::ptrdiff_t>(range->first + 1);
    lines_.erase(first, lines_.begin() + static_cast<std::ptrdiff_t>(end));
    std::vector<Line> inserted;
    for (const QString& line : newLines) {
        inserted.push_back(newLine(line));
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(range->first + 1), inserted.begin(),
                  inserted.end());
}

void IniDocument::RemoveSection(const QString& sect) {
    const auto range = findSection(sect);
    if (!range) {
        return;
    }
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(range->first),
                 lines_.begin() + static_cast<std::ptrdiff_t>(range->second));
}

void IniDocument::RemoveKey(const QString& sect, const QString& key) {
    const auto range = findSection(sect);
    if (!range) {
        return;
    }
    for (std::size_t i = range->first + 1; i < range->second; ++i) {
        const auto kv = keyValue(lines_[i].text);
        if (kv && kv->first.compare(key.trimmed(), Qt::CaseInsensitive) == 0) {
            lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}
