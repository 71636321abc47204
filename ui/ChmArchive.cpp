// Reading a CHM file through the help reader; see ChmArchive.h. The #SYSTEM file's
// records (a 32-bit version, then records of a 16-bit code, a 16-bit length
// and that many bytes) name the contents file (code 0), the default topic
// (code 2) and the title (code 3).
#include "ui/ChmArchive.h"

#include "app/HelperProcess.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextDocumentFragment>

#include <cstring>

namespace {

// Falls back to Latin-1 when Qt offers no decoder of that name. The two differ only in the bytes
// 0x80 to 0x9F: 0x80 is the euro sign in Windows-1252 and a control character in Latin-1.
QString windows1252(const QByteArray& bytes) {
    QStringDecoder decoder("windows-1252");
    if (!decoder.isValid()) {
        return QString::fromLatin1(bytes);
    }
    return decoder.decode(bytes);
}

// Brings a link to the form in which paths are stored: "bilder\a.png" becomes "/bilder/a.png".
// Letter case and a "#fragment" are kept, so lookups lower the case themselves. An empty path
// becomes "/", which is why callers test for empty first.
QString normalisedPath(const QString& path) {
    QString p = path;
    // A link into this file may name it: "ms-its:Stelvarn.chm::/seite.htm".
    const qsizetype inFile = p.indexOf(QLatin1String("::"));
    if (inFile >= 0) {
        p = p.mid(inFile + 2);
    }
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!p.startsWith(QLatin1Char('/'))) {
        p.prepend(QLatin1Char('/'));
    }
    return p;
}

QString decodeEntities(const QString& text) {
    // Text without "&" skips the HTML parser, which would also collapse its white space and take a
    // "<" for a tag.
    if (!text.contains(QLatin1Char('&'))) {
        return text;
    }
    return QTextDocumentFragment::fromHtml(text).toPlainText();
}

/// The attributes of a tag's text (after its name), names in lower case.
QHash<QString, QString> attributes(const QString& text) {
    static const QRegularExpression attribute(
        QStringLiteral(R"re(([A-Za-z_:][-\w:.]*)\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'>]+)))re"));
    QHash<QString, QString> result;
    auto it = attribute.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        QString value = m.captured(2);
        // Only one of the groups 2, 3 and 4 takes part in a match: double-quoted, single-quoted or
        // bare value. capturedStart is -1 for the others.
        if (m.capturedStart(3) >= 0) {
            value = m.captured(3);
        } else if (m.capturedStart(4) >= 0) {
            value = m.captured(4);
        }
        const QString name = m.captured(1).toLower();
        // The first of several attributes with the same name counts, as in HTML.
        if (!result.contains(name)) {
            result.insert(name, decodeEntities(value));
        }
    }
    return result;
}

// An entry as the sitemap lists it, with its list level counted from 0. Children stay empty until
// nest() fills them.
struct FlatTopic {
    int depth;
    ChmTopic topic;
};

/// The entries of `flat` from `i` on that belong to list level `depth`; an
/// entry deeper than the level it follows becomes the child of the entry
/// before it.
std::vector<ChmTopic> nest(std::vector<FlatTopic>& flat, size_t& i, int depth) {
    // The index is shared by all levels of the recursion, so each entry is taken once, and moved
    // out of the flat list. Depths 0, 2, 1, 0 give two top entries; the second and third entries
    // both become children of the first, although their depths differ.
    std::vector<ChmTopic> out;
    while (i < flat.size() && flat[i].depth >= depth) {
        ChmTopic topic = std::move(flat[i].topic);
        ++i;
        topic.Children = nest(flat, i, depth + 1);
        out.push_back(std::move(topic));
    }
    return out;
}

// Searches depth first: a heading without a page gives way to the pages below it before the next
// entry on its own level is tried.
QString firstPage(const std::vector<ChmTopic>& topics) {
    for (const ChmTopic& t : topics) {
        if (!t.Local.isEmpty()) {
            return t.Local;
        }
        const QString below = firstPage(t.Children);
        if (!below.isEmpty()) {
            return below;
        }
    }
    return QString();
}

/// Reads a little-endian number of `size` bytes at `at`; false past the end.
bool takeNumber(const QByteArray& bytes, qsizetype& at, int size, quint64& value) {
    // The position moves only on success; a failed read leaves it where it was.
    if (at + size > bytes.size()) {
        return false;
    }
    value = 0;
    // Runs from the highest byte down: 2C 01 00 00 gives 0x12C, that is 300. The cast keeps bytes
    // from 0x80 up from being sign-extended over the higher digits.
    for (int i = size - 1; i >= 0; --i) {
        value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    }
    at += size;
    return true;
}

// The help reader's limits. A sound help file of a few hundred kilobytes
// reads in milliseconds; 5 s of CPU and 512 MiB are ample for one and
// finite for a damaged one.
constexpr int64_t kReaderTimeMs = 5000;
constexpr int64_t kReaderMemory = 512ll << 20;
// Bounds the helper's answer, which is held whole in memory while TakeAnswer copies the files out
// of it.
constexpr int64_t kAnswerLimit = 64ll << 20;

} // namespace

QString ChmArchive::ReaderProgramName() {
    return QStringLiteral("stelvarn-helpreader");
}

ChmArchive::ChmArchive(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        state_ = State::Missing;
        return;
    }
    // Assumed until the answer proves good, so the return after a failed run or a malformed answer
    // needs to set nothing.
    state_ = State::Damaged;
#ifdef STELVARN_HELPREADER_BUILD_PATH
    const QString built = QString::fromUtf8(STELVARN_HELPREADER_BUILD_PATH);
#else
    const QString built;
#endif
    HelperProcess::Limits limits;
    limits.timeMs = kReaderTimeMs;
    limits.memoryBytes = kReaderMemory;
    limits.answerBytes = kAnswerLimit;
    const HelperProcess::Outcome outcome =
        HelperProcess::Run(HelperProcess::ProgramPath(ReaderProgramName(), built), {path}, limits);
    if (outcome.end == HelperProcess::Outcome::End::NotStarted) {
        state_ = State::NoReader;
        readerError_ = QStringLiteral("%1: %2").arg(ReaderProgramName(), outcome.error);
        return;
    }
    // The answer is parsed only after a clean exit; what a crashed or stopped helper had written
    // is not looked at.
    if (!outcome.exitedCleanly() || !TakeAnswer(outcome.answer)) {
        return;
    }
    // An accepted answer is enough for Open. readSystem() looks its files up in data_, so it must
    // follow TakeAnswer, and a missing #SYSTEM file does not change the state.
    state_ = State::Open;
    readSystem();
}

// Each record is "F", a 4-byte path length, the path in UTF-8, an 8-byte data length and the data;
// a "Z" as the very last byte ends the answer. A file "/a" of 3 bytes takes 1 + 4 + 2 + 8 + 3 = 18
// bytes. An empty answer fails, since it lacks the "Z".
bool ChmArchive::TakeAnswer(const QByteArray& answer) {
    files_.clear();
    data_.clear();
    qsizetype at = 0;
    while (at < answer.size()) {
        const char kind = answer[at++];
        if (kind == 'Z' && at == answer.size()) {
            return true;
        }
        quint64 pathLength = 0;
        quint64 dataLength = 0;
        // Lengths are compared unsigned with the bytes that remain before they are cast, so a huge
        // one can neither turn negative nor reach past the end.
        if (kind != 'F' || !takeNumber(answer, at, 4, pathLength) ||
            pathLength > static_cast<quint64>(answer.size() - at)) {
            break;
        }
        const QString path = QString::fromUtf8(answer.mid(at, static_cast<qsizetype>(pathLength)));
        at += static_cast<qsizetype>(pathLength);
        if (!takeNumber(answer, at, 8, dataLength) ||
            dataLength > static_cast<quint64>(answer.size() - at)) {
            break;
        }
        const QString key = path.toLower();
        // Of paths that differ only in case the first is kept, so files_ and data_ stay in step.
        // The bytes of a later one are still stepped over below.
        if (!data_.contains(key)) {
            files_.append(path);
            data_.insert(key, answer.mid(at, static_cast<qsizetype>(dataLength)));
        }
        at += static_cast<qsizetype>(dataLength);
    }
    // One bad record discards the files already taken, too.
    files_.clear();
    data_.clear();
    return false;
}

// A fragment is not cut off here: "/seite.htm#teil" is looked up whole, so callers remove it
// first, as readSystem() does for its check.
QByteArray ChmArchive::Read(const QString& path) const {
    const auto it = data_.constFind(normalisedPath(path).toLower());
    if (it == data_.constEnd()) {
        return QByteArray();
    }
    // An empty file reads as empty, not as missing.
    return it->isNull() ? QByteArray("") : *it;
}

bool ChmArchive::Contains(const QString& path) const {
    return data_.contains(normalisedPath(path).toLower());
}

QStringList ChmArchive::Files() const {
    QStringList files;
    for (const QString& path : files_) {
        if (!path.startsWith(QLatin1String("/#")) && !path.startsWith(QLatin1String("/$"))) {
            files.append(path);
        }
    }
    return files;
}

void ChmArchive::readSystem() {
    QString contentsFile;
    const QByteArray system = Read(QStringLiteral("/#SYSTEM"));
    // Skips the version. When #SYSTEM is missing the array is empty and the loop does not run.
    qsizetype at = 4;
    while (at + 4 <= system.size()) {
        const auto byte = [&system](qsizetype i) { return static_cast<uint8_t>(system[i]); };
        const int code = byte(at) | (byte(at + 1) << 8);
        const qsizetype length = byte(at + 2) | (byte(at + 3) << 8);
        at += 4;
        // A record cut short ends the reading; values from the records before it stay.
        if (at + length > system.size()) {
            break;
        }
        QByteArray data = system.mid(at, length);
        at += length;
        // The strings may end in a zero byte, which must not become part of a path or title.
        const qsizetype end = data.indexOf('\0');
        if (end >= 0) {
            data.truncate(end);
        }
        switch (code) {
        case 0:
            contentsFile = windows1252(data);
            break;
        case 2:
            defaultTopic_ = windows1252(data);
            break;
        case 3:
            title_ = windows1252(data);
            break;
        default:
            break;
        }
    }

    const QStringList files = Files();
    // A contents file that is unnamed, or named but not in the archive, is replaced by the first
    // .hhc file.
    if (contentsFile.isEmpty() || !Contains(contentsFile)) {
        contentsFile.clear();
        for (const QString& f : files) {
            if (f.endsWith(QLatin1String(".hhc"), Qt::CaseInsensitive)) {
                contentsFile = f;
                break;
            }
        }
    }
    if (!contentsFile.isEmpty()) {
        contents_ = ParseSitemap(DecodeHtml(Read(contentsFile)));
    }

    if (!defaultTopic_.isEmpty()) {
        defaultTopic_ = normalisedPath(defaultTopic_);
    }
    // Only the part before "#" is a stored path: for "/seite.htm#teil" the check is for
    // "/seite.htm", while defaultTopic_ keeps the fragment.
    if (defaultTopic_.isEmpty() || !Contains(defaultTopic_.section(QLatin1Char('#'), 0, 0))) {
        defaultTopic_ = firstPage(contents_);
    }
    if (defaultTopic_.isEmpty()) {
        for (const QString& f : files) {
            if (f.endsWith(QLatin1String(".htm"), Qt::CaseInsensitive) ||
                f.endsWith(QLatin1String(".html"), Qt::CaseInsensitive)) {
                defaultTopic_ = f;
                break;
            }
        }
    }
}

// Walks the tags in order: "ul" moves the list level, "object" opens and closes an entry, "param"
// fills the open one. The result is a flat list with depths, which nest() turns into the tree.
std::vector<ChmTopic> ChmArchive::ParseSitemap(const QString& sitemap) {
    static const QRegularExpression tag(QStringLiteral(R"(<\s*(/?)\s*(ul|object|param)\b([^>]*)>)"),
                                        QRegularExpression::CaseInsensitiveOption);
    std::vector<FlatTopic> flat;
    int listDepth = 0;
    bool inTopic = false;
    FlatTopic current{0, {}};

    auto it = tag.globalMatch(sitemap);
    while (it.hasNext()) {
        const auto m = it.next();
        const bool closing = !m.captured(1).isEmpty();
        const QString name = m.captured(2).toLower();
        if (name == QLatin1String("ul")) {
            listDepth += closing ? -1 : 1;
            // A surplus closing tag must not push the level below 0, or later entries would land
            // too high.
            if (listDepth < 0) {
                listDepth = 0;
            }
        } else if (name == QLatin1String("object")) {
            if (!closing) {
                const QString type = attributes(m.captured(3)).value(QStringLiteral("type"));
                // Objects of another type, such as the sitemap's general properties, leave inTopic
                // false, so their params are ignored.
                inTopic = type.compare(QLatin1String("text/sitemap"), Qt::CaseInsensitive) == 0;
                // Entries in the outermost list have listDepth 1 and so depth 0; entries outside
                // any list get 0 as well.
                current = FlatTopic{std::max(listDepth - 1, 0), {}};
            } else if (inTopic) {
                inTopic = false;
                if (!current.topic.Name.isEmpty() || !current.topic.Local.isEmpty()) {
                    flat.push_back(std::move(current));
                }
                current = FlatTopic{0, {}};
            }
        } else if (inTopic && !closing) {
            const auto attrs = attributes(m.captured(3));
            const QString param = attrs.value(QStringLiteral("name")).toLower();
            const QString value = attrs.value(QStringLiteral("value"));
            if (param == QLatin1String("name") && current.topic.Name.isEmpty()) {
                current.topic.Name = value.simplified();
            } else if (param == QLatin1String("local") && current.topic.Local.isEmpty() &&
                       !value.isEmpty()) {
                current.topic.Local = normalisedPath(value);
            }
        }
    }
    size_t i = 0;
    return nest(flat, i, 0);
}

QString ChmArchive::DecodeHtml(const QByteArray& bytes) {
    static const QRegularExpression charset(
        QStringLiteral(R"(<meta[^>]*charset\s*=\s*["']?\s*([-\w.:]+))"),
        QRegularExpression::CaseInsensitiveOption);
    // Latin-1 turns each byte into one character, so the declaration can be searched for before
    // the encoding is known. Only the first 2048 bytes are searched.
    const auto m = charset.match(QString::fromLatin1(bytes.left(2048)));
    if (m.hasMatch()) {
        QStringDecoder named(m.captured(1).toLatin1().constData());
        if (named.isValid()) {
            return named.decode(bytes);
        }
    }
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString text = utf8.decode(bytes);
    // The error flag is known only after decoding. A lone byte E4, "ä" in Windows-1252, is
    // malformed UTF-8 when a plain letter follows, and leads to the fallback.
    if (!utf8.hasError()) {
        return text;
    }
    return windows1252(bytes);
}
