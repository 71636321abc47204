// The window of the CAD host program: a plain picture of what a user does in
// the CAD application. The open documents as a tree (models, features with
// their attribute sets, variables and dimensions, document properties,
// property tables) with the active one marked, the occurrences of the active
// assembly to select (none, one or several), and commands to make another
// document active, leave the environment, open a further session file, arm a
// fault on a member and save the session. What the tool writes shows at once.
#pragma once

#include "seservices/cadhost/AutomationService.h"
#include "seservices/cadhost/HostSession.h"

#include <QMainWindow>
#include <QSet>

class QLabel;
class QListWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace cadhost {

class HostWindow : public QMainWindow {
    Q_OBJECT
public:
    /// `saveTo` is the file offered first by "save".
    HostWindow(HostSession& session, AutomationService& service, QString saveTo,
               QWidget* parent = nullptr);

    /// Rebuilds the tree and the occurrence list from the running session.
    void Refresh();

private:
    void activateDocument();
    void leaveEnvironment();
    void openFurther();
    void armFault();
    void saveSession();
    void occurrencesChosen();
    void showFailure(const QString& text);
    /// The status line: active document, environment, live references.
    void showStatus();
    void fillItem(QTreeWidgetItem* item, const QJsonValue& value);

    HostSession& session_;
    AutomationService& service_;
    QString saveTo_;
    QTreeWidget* tree_;
    QListWidget* occurrences_;
    QLabel* status_;
    QTimer* refreshSoon_;
    bool filling_ = false;
};

} // namespace cadhost
