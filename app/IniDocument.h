// IniDocument: one settings file held as its lines, each with its original
// bytes, so that a change rewrites only the lines it touches. Used by INIcls
// and by the settings-file fuzz target.
//
// Encodings: a file that starts with a UTF-16 byte-order mark (little or big
// endian) is UTF-16 throughout, as the Windows profile functions read it.
// Any other file is read line by line: a line that is valid UTF-8 is UTF-8,
// any other line Windows-1252, so one stray byte in a comment cannot change
// how the rest of the file reads. A UTF-8 byte-order mark counts only at the
// start of the file; anywhere else it is part of its line's text.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class IniDocument {
public:
    /// Reads the file; a missing or unreadable file gives an empty document
    /// (readFailed() tells the two apart).
    static IniDocument Load(const QString& path);
    /// The document of a file's content.
    static IniDocument FromBytes(const QByteArray& data);

    /// The file's content: every line not changed with its original bytes,
    /// new lines in the file's encoding and line end.
    QByteArray ToBytes() const;
    /// Writes the document atomically (AtomicFile). Returns false when it
    /// cannot be written, and always for a document whose file could not be
    /// read: writing it would replace the file by the changes alone. The old
    /// file is then unchanged and `error`, when given, says why.
    bool Save(const QString& path, QString* error = nullptr) const;

    bool existed() const { return existed_; }
    /// True when the file exists but could not be read to the end.
    bool readFailed() const { return readFailed_; }

    /// The value of Key in Sect, or nothing when section or key is missing.
    std::optional<QString> Value(const QString& sect, const QString& key) const;
    /// The non-empty lines of the section, trimmed, in file order; nothing
    /// when the section is missing.
    std::optional<QStringList> SectionLines(const QString& sect) const;

    void SetValue(const QString& sect, const QString& key, const QString& value);
    /// Replaces the content of the first section of that name where it
    /// stands (blank lines before the next section stay); appends the section
    /// when there is none.
    void ReplaceSection(const QString& sect, const QStringList& lines);
    /// Where ReplaceSection(sect, ...) rewrites ToBytes(): the byte range
    /// [first, second) of the content lines of the first section of that
    /// name; nothing when the section is missing. For checks of a rewrite.
    std::optional<std::pair<qsizetype, qsizetype>> SectionContentBytes(const QString& sect) const;
    /// These two return false when there was nothing to remove.
    bool RemoveSection(const QString& sect);
    bool RemoveKey(const QString& sect, const QString& key);

private:
    enum class Encoding { Utf8, Windows1252, Utf16LE, Utf16BE };

    struct Line {
        QString text;        ///< decoded, without line end
        QByteArray original; ///< exact bytes including the line end; empty for new lines
    };

    void loadUtf16(const QByteArray& data);
    void loadBytes(const QByteArray& data);

    /// Index range [header, end) of the first section with that name, or nothing.
    std::optional<std::pair<std::size_t, std::size_t>> findSection(const QString& sect) const;
    static std::optional<QString> sectionName(const QString& line);
    static std::optional<std::pair<QString, QString>> keyValue(const QString& line);
    /// The lines ReplaceSection replaces in the section [header, end): all
    /// after the header but the blank lines before the next section.
    std::pair<std::size_t, std::size_t>
    contentLines(std::pair<std::size_t, std::size_t> section) const;
    /// Line `i` as ToBytes writes it.
    QByteArray lineBytes(std::size_t i) const;
    Line newLine(const QString& text) const;
    QByteArray encode(const QString& text) const;

    std::vector<Line> lines_;
    QByteArray bom_;  ///< the byte-order mark the file starts with, kept apart from line 1
    QByteArray tail_; ///< an odd last byte of a UTF-16 file, which stays last
    bool existed_ = false;
    bool readFailed_ = false;
    Encoding encoding_ = Encoding::Utf8; ///< of lines written anew
    bool crlf_ = false;
};
