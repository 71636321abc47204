// IniDocument: one settings file held as its lines, each with its original
// bytes, so that a change rewrites only the lines it touches. Used by INIcls.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class IniDocument {
public:
    /// Reads the file; a missing or unreadable file gives an empty document.
    static IniDocument Load(const QString& path);

    /// Writes the document atomically. Returns false when it cannot be written.
    bool Save(const QString& path) const;

    bool existed() const { return existed_; }

    /// The value of Key in Sect, or nothing when section or key is missing.
    std::optional<QString> Value(const QString& sect, const QString& key) const;
    /// The non-empty lines of the section, trimmed, in file order; nothing
    /// when the section is missing.
    std::optional<QStringList> SectionLines(const QString& sect) const;

    void SetValue(const QString& sect, const QString& key, const QString& value);
    void ReplaceSection(const QString& sect, const QStringList& lines);
    void RemoveSection(const QString& sect);
    void RemoveKey(const QString& sect, const QString& key);

private:
    struct Line {
        QString text;        ///< decoded, without line end
        QByteArray original; ///< exact bytes including the line end; empty for new lines
    };

    /// Index range [header, end) of the first section with that name, or nothing.
    std::optional<std::pair<std::size_t, std::size_t>> findSection(const QString& sect) const;
    static std::optional<QString> sectionName(const QString& line);
    static std::optional<std::pair<QString, QString>> keyValue(const QString& line);
    Line newLine(const QString& text) const;
    QByteArray encode(const QString& text) const;

    std::vector<Line> lines_;
    bool existed_ = false;
    bool utf8_ = true;
    bool crlf_ = false;
    bool endsWithNewline_ = true;
};
