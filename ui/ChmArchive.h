// ChmArchive: read access to a compiled HTML Help file (CHM), for the
// program's help window. It gives the files stored in the archive by their
// paths, the help file's title, default topic and table of contents (the .hhc
// sitemap, read into a tree of entries).
//
// The file is read once, whole, by the helper program stelvarn-helpreader
// (chmlib in a process of its own, under the limits of HelperProcess), which
// hands over every file of the archive; a helper that crashes, runs past its
// limits or answers out of form makes the archive Damaged, never the program.
// Paths inside the archive begin with "/" and compare without regard to
// letter case, as HTML Help compares them.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <QHash>

#include <vector>

/// One entry of the table of contents: its caption, the page it leads to
/// (a path inside the archive, possibly with a "#fragment"; empty for a
/// heading without a page) and the entries below it.
struct ChmTopic {
    QString Name;
    QString Local;
    std::vector<ChmTopic> Children;
};

class ChmArchive {
public:
    enum class State {
        Open,
        Missing,  ///< no file at the path
        Damaged,  ///< a file that cannot be read as a help file
        NoReader, ///< the help reader is missing or does not start (ReaderError())
    };

    /// Reads `path` through the helper. Check IsOpen() or state().
    explicit ChmArchive(const QString& path);

    bool IsOpen() const { return state_ == State::Open; }
    State state() const { return state_; }
    /// Why the help reader did not start, for NoReader.
    const QString& ReaderError() const { return readerError_; }
    /// The help reader's file name.
    static QString ReaderProgramName();

    /// The bytes of the file at `path` ("/seite.htm"; a path without the
    /// leading "/" is taken from the root). Null when there is none.
    QByteArray Read(const QString& path) const;
    bool Contains(const QString& path) const;
    /// Every file of the archive, system files ("#...", "$...") left out.
    QStringList Files() const;

    /// The title the help file was compiled with; empty when it has none.
    QString Title() const { return title_; }
    /// The page to show first: the compiled default topic, else the first
    /// page of the table of contents, else the first HTML file. Empty only
    /// for an archive without pages.
    QString DefaultTopic() const { return defaultTopic_; }
    /// The table of contents; empty when the archive has none.
    const std::vector<ChmTopic>& Contents() const { return contents_; }

    /// The entries of a sitemap (.hhc) text, nested as its lists are. Local
    /// paths are made absolute ("/seite.htm"). Bad nesting never fails: an
    /// entry lands below the last entry of the list level it is in.
    static std::vector<ChmTopic> ParseSitemap(const QString& sitemap);
    /// Text of an HTML file of the archive: by the encoding its <meta> names,
    /// else UTF-8 when it reads as UTF-8, else Windows-1252.
    static QString DecodeHtml(const QByteArray& bytes);

    /// Takes the helper's answer (see ui/helpreader/main.cpp); false when it
    /// is out of form, the archive then holds nothing.
    bool TakeAnswer(const QByteArray& answer);

private:
    void readSystem();

    State state_ = State::Missing;
    QString readerError_;
    QStringList files_;               ///< every path, in the archive's order
    QHash<QString, QByteArray> data_; ///< by path in lower case
    QString title_;
    QString defaultTopic_;
    std::vector<ChmTopic> contents_;
};
