#include "app/INIcls.h"

#include "app/IniDocument.h"

namespace {
constexpr int kValueLimit = 254;     // read buffer of 255 characters with terminator
constexpr int kSectionLimit = 32766; // read buffer of 32767 characters
const QChar kNul = QChar(u'\0');

/// Saves `doc` when `changed`; a file that could not be read fails even
/// when there was nothing to change, as nothing is known about it.
bool saveIfChanged(const IniDocument& doc, bool changed, const QString& path, QString* error) {
    return (!changed && !doc.readFailed()) || doc.Save(path, error);
}
} // namespace

bool INIcls::SetVal(const QString& Path, const QString& Sect, const QString& Key,
                    const QString& Value, QString* error) {
    IniDocument doc = IniDocument::Load(Path);
    doc.SetValue(Sect, Key, Value);
    return doc.Save(Path, error);
}

QString INIcls::GetVal(const QString& Path, const QString& Sect, const QString& Key) {
    const auto value = IniDocument::Load(Path).Value(Sect, Key);
    return value ? value->left(kValueLimit) : QString();
}

bool INIcls::SetArr(const QString& Path, const QString& Sect, const QString& buffer,
                    QString* error) {
    const QString content = buffer.left(buffer.size() - 1);
    QStringList lines = content.split(kNul);
    if (content.isEmpty()) {
        lines.clear();
    }
    IniDocument doc = IniDocument::Load(Path);
    doc.ReplaceSection(Sect, lines);
    return doc.Save(Path, error);
}

bool INIcls::DelSection(const QString& Path, const QString& Sect, QString* error) {
    // Nothing to remove leaves the file as it is (and does not create it).
    IniDocument doc = IniDocument::Load(Path);
    const bool removed = doc.RemoveSection(Sect);
    return saveIfChanged(doc, removed, Path, error);
}

bool INIcls::DelKey(const QString& Path, const QString& Sect, const QString& Key, QString* error) {
    IniDocument doc = IniDocument::Load(Path);
    const bool removed = doc.RemoveKey(Sect, Key);
    return saveIfChanged(doc, removed, Path, error);
}

QString INIcls::GetSection(const QString& Path, const QString& Sect) {
    const auto lines = IniDocument::Load(Path).SectionLines(Sect);
    if (!lines) {
        return QString();
    }
    QString text;
    for (const QString& line : *lines) {
        text += line + kNul;
    }
    return text.left(kSectionLimit);
}

OneBasedList<QString> INIcls::GetArr(const QString& Path, const QString& Sect) {
    const QString section = GetSection(Path, Sect);
    OneBasedList<QString> result;
    if (section.isEmpty()) {
        return result;
    }
    QStringList lines = section.split(kNul);
    lines.removeLast(); // the NUL after the last line
    for (const QString& line : lines) {
        result.Append(line);
    }
    return result;
}
