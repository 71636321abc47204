// Reading a CHM file with chmlib; see ChmArchive.h. The #SYSTEM file's
// records (a 32-bit version, then records of a 16-bit code, a 16-bit length
// and that many bytes) name the contents file (code 0), the default topic
// (code 2) and the title (code 3).
#include "ui/ChmArchive.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextDocumentFragment>

#include <chm_lib.h>

#include <cstring>

namespace {

QString windows1252(const QByteArray& bytes) {
    QStringDecoder decoder("windows-1252");
    if (!decoder.isValid()) {
        return QString::fromLatin1(bytes);
    }
    return decoder.decode(bytes);
}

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
        if (m.capturedStart(3) >= 0) {
            value = m.captured(3);
        } else if (m.capturedStart(4) >= 0) {
            value = m.captured(4);
        }
        const QString name = m.captured(1).toLower();
        if (!result.contains(name)) {
            result.insert(name, decodeEntities(value));
        }
    }
    return result;
}

struct FlatTopic {
    int depth;
    ChmTopic topic;
};

/// The entries of `flat` from `i` on that belong to list level `depth`; an
/// entry deeper than the level it follows becomes the child of the entry
/// before it.
std::vector<ChmTopic> nest(std::vector<FlatTopic>& flat, size_t& i, int depth) {
    std::vector<ChmTopic> out;
    while (i < flat.size() && flat[i].depth >= depth) {
        ChmTopic topic = std::move(flat[i].topic);
        ++i;
        topic.Children = nest(flat, i, depth + 1);
        out.push_back(std::move(topic));
    }
    return out;
}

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

int collectFile(chmFile*, chmUnitInfo* ui, void* context) {
    const QString path = QString::fromUtf8(ui->path);
    if (!path.startsWith(QLatin1String("/#")) && !path.startsWith(QLatin1String("/$")) &&
        !path.endsWith(QLatin1Char('/'))) {
        static_cast<QStringList*>(context)->append(path);
    }
    return CHM_ENUMERATOR_CONTINUE;
}

} // namespace

ChmArchive::ChmArchive(const QString& path) {
    if (path.isEmpty() || !QFile::exists(path)) {
        return;
    }
    file_ = chm_open(QFile::encodeName(path).constData());
    if (!file_) {
        return;
    }
    readSystem();
}

ChmArchive::~ChmArchive() {
    if (file_) {
        chm_close(file_);
    }
}

QByteArray ChmArchive::Read(const QString& path) const {
    if (!file_) {
        return QByteArray();
    }
    const QByteArray name = normalisedPath(path).toUtf8();
    chmUnitInfo unit{};
    if (name.size() > CHM_MAX_PATHLEN ||
        chm_resolve_object(file_, name.constData(), &unit) != CHM_RESOLVE_SUCCESS) {
        return QByteArray();
    }
    // The length comes from the file: refuse what cannot be held.
    if (unit.length > static_cast<LONGUINT64>(64 * 1024 * 1024)) {
        return QByteArray();
    }
    QByteArray bytes(static_cast<qsizetype>(unit.length), Qt::Uninitialized);
    if (bytes.isEmpty()) {
        return QByteArray("");
    }
    const LONGINT64 got =
        chm_retrieve_object(file_, &unit, reinterpret_cast<unsigned char*>(bytes.data()), 0,
                            static_cast<LONGINT64>(unit.length));
    if (got != static_cast<LONGINT64>(unit.length)) {
        return QByteArray();
    }
    return bytes;
}

bool ChmArchive::Contains(const QString& path) const {
    if (!file_) {
        return false;
    }
    const QByteArray name = normalisedPath(path).toUtf8();
    chmUnitInfo unit{};
    return name.size() <= CHM_MAX_PATHLEN &&
           chm_resolve_object(file_, name.constData(), &unit) == CHM_RESOLVE_SUCCESS;
}

QStringList ChmArchive::Files() const {
    QStringList files;
    if (file_) {
        chm_enumerate(file_, CHM_ENUMERATE_ALL, &collectFile, &files);
    }
    return files;
}

void ChmArchive::readSystem() {
    QString contentsFile;
    const QByteArray system = Read(QStringLiteral("/#SYSTEM"));
    qsizetype at = 4;
    while (at + 4 <= system.size()) {
        const auto byte = [&system](qsizetype i) { return static_cast<uint8_t>(system[i]); };
        const int code = byte(at) | (byte(at + 1) << 8);
        const qsizetype length = byte(at + 2) | (byte(at + 3) << 8);
        at += 4;
        if (at + length > system.size()) {
            break;
        }
        QByteArray data = system.mid(at, length);
        at += length;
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
            if (listDepth < 0) {
                listDepth = 0;
            }
        } else if (name == QLatin1String("object")) {
            if (!closing) {
                const QString type = attributes(m.captured(3)).value(QStringLiteral("type"));
                inTopic = type.compare(QLatin1String("text/sitemap"), Qt::CaseInsensitive) == 0;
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
    const auto m = charset.match(QString::fromLatin1(bytes.left(2048)));
    if (m.hasMatch()) {
        QStringDecoder named(m.captured(1).toLatin1().constData());
        if (named.isValid()) {
            return named.decode(bytes);
        }
    }
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        return text;
    }
    return windows1252(bytes);
}
