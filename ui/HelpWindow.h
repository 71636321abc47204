// HelpWindow: the program's help viewer. It shows a compiled HTML Help file
// (CHM, read through ChmArchive) in a window of its own: the table of contents
// as a tree on the left, the chosen page on the right, with the pages'
// pictures, style sheets and links taken from the same file.
//
// The window layer installs OpenHelp and CloseAllHelp behind the help seams
// (Seams::OpenHelp, Seams::CloseAllHelp). Widgets carry object names for the
// tests: "HelpWindow", its tree "tvwInhalt" and its page "txtSeite".
// User-interface thread only.
#pragma once

#include "ui/ChmArchive.h"

#include <QTextBrowser>
#include <QWidget>

#include <memory>

class QTreeWidget;
class QTreeWidgetItem;

/// The page view: a text browser whose resources come from the CHM file.
class ChmBrowser : public QTextBrowser {
public:
    ChmBrowser(std::shared_ptr<const ChmArchive> archive, QWidget* parent);
    /// The URL of a path inside the archive ("/seite.htm#abschnitt").
    static QUrl UrlOf(const QString& archivePath);
    QVariant loadResource(int type, const QUrl& name) override;

private:
    std::shared_ptr<const ChmArchive> archive_;
};

class HelpWindow : public QWidget {
public:
    /// Opens the help file in a help window showing its default topic. When a
    /// window for the same file is open already it is brought to the front
    /// and shows the default topic again. A missing file opens nothing and
    /// returns empty; a file that cannot be read as a help file opens nothing
    /// and returns "Hilfedatei <Pfad> ist beschädigt" for the status bar; a
    /// help reader that is missing or does not start, "Hilfedatei <Pfad>
    /// kann nicht gelesen werden (<Grund>)".
    static QString OpenHelp(const QString& chmPath);
    /// Closes every help window that OpenHelp opened.
    static void CloseAllHelp();
    /// The help windows open now, oldest first (tests).
    static QList<HelpWindow*> OpenWindows();

    const QString& FilePath() const { return path_; }
    /// Shows the page at `archivePath` (with an optional "#fragment").
    void ShowTopic(const QString& archivePath);
    /// The archive path of the page shown, without fragment.
    QString CurrentTopic() const;

private:
    HelpWindow(const QString& path, std::shared_ptr<const ChmArchive> archive);
    void fillContents(QTreeWidgetItem* parent, const std::vector<ChmTopic>& topics);
    void onItemActivated(QTreeWidgetItem* item);
    void onSourceChanged(const QUrl& url);

    QString path_;
    std::shared_ptr<const ChmArchive> archive_;
    QTreeWidget* tvwInhalt = nullptr;
    ChmBrowser* txtSeite = nullptr;
};
