#include "app/INIcls.h"

#include "app/IniDocument.h"

namespace {
constexpr int kValueLimit = 254;     // read buffer of 255 characters with terminator
constexpr int kSectionLimit = 32766; // read buffer of 32767 characters
const QChar kNul = QChar(u'\0');
} // namespace

void INIcls::SetVal(const QString& Path, const QString& Sect, const QString& Key,
                    const QString& Value) {
    IniDocument doc = IniDocument::Load(Path);
    doc.SetValue(Sect, Key, Value);
    doc.Save(Path);
}

QString INIcls::GetVal(const QString& Path, const QString& Sect, const QString& Key) {
    const auto value = IniDocument::Load(Path).Value(Sect, Key);
    return value ? value->left(kValueLimit) : QString();
}

void INIcls::SetArr(const QString& Path, const QString& Sect, const QString& buffer) {
    const QString content = buffer.left(buffer.size() - 1);
    QStringList lines = content.split(kNul);
    if (content.isEmpty()) {
        lines.clear();
    }
    IniDocument doc = IniDocument::Load(Path);
    doc.ReplaceSection(Sect, lines);
    doc.Save(Path);
}

void INIcls::DelSection(const QString& Path, const QString& Sect) {
    // Nothing to remove leaves the file as it is (and does not create it).
    IniDocument doc = IniDocument::Load(Path);
    if (doc.RemoveSection(Sect)) {
        doc.Save(Path);
    }
}

void INIcls::DelKey(const QString& Path, const QString& Sect, const QString& Key) {
    IniDocument doc = IniDocument::Load(Path);
    if (doc.RemoveKey(Sect, Key)) {
        doc.Save(Path);
    }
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
