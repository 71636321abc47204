// What a user of the CAD host does with its session, for the host's window
// and its bus controls alike: load a session file, open a further one, make a
// document active, select occurrences of an assembly, leave the environment,
// arm a fault or a delay on a member, save the session. Each raises the events the CAD
// system would raise and then Changed().
//
// Host thread only. Failures throw AppError with a German text naming what
// was wrong (a document that is not there, a file that does not read).
#pragma once

#include "seservices/standin/Faults.h"
#include "seservices/standin/Session.h"

#include <QObject>
#include <QStringList>

namespace cadhost {

class HostSession : public QObject {
    Q_OBJECT
public:
    explicit HostSession(QObject* parent = nullptr);
    ~HostSession() override;

    /// Starts the session of `path`, replacing the running one.
    void Load(const QString& path);
    /// Adds the documents of the session file `path` to the running session;
    /// fails when one of them has the name of a document already open.
    void OpenFurther(const QString& path);
    /// Makes the document `name` active (empty: none) and raises
    /// AfterActiveDocumentChange.
    void Activate(const QString& name);
    /// Replaces the selection of the assembly `assembly` (empty: the active
    /// document) by the occurrences named, and raises SelectSetChanged.
    void Select(const QString& assembly, const QStringList& occurrences);
    /// Raises BeforeEnvironmentDeactivate.
    void LeaveEnvironment();
    /// Writes the running session to `path` (empty: the save file).
    void Save(const QString& path);
    /// The file "save" without a name writes.
    void SetSaveFile(const QString& path) { saveFile_ = path; }
    const QString& SaveFile() const { return saveFile_; }
    /// Makes `member` (a name or "#id") of the object at `path` (see
    /// standin::Session::Resolve) fail with `code`, `times` times (-1: every
    /// time), on "any", "read" or "put" calls.
    void ArmFault(const QString& path, const QString& member, int32_t code, int times,
                  const QString& on);
    /// Makes the answer to `member` (a name or "#id") of the object at `path`
    /// wait `milliseconds`, `times` times (-1: every time); the host serves
    /// everything else meanwhile.
    void ArmDelay(const QString& path, const QString& member, int milliseconds, int times);

    /// The file loaded last.
    const QString& SessionFile() const { return file_; }
    standin::ApplicationPtr App() const { return standin::Session::Current(); }

Q_SIGNALS:
    void Changed();

private:
    standin::DocumentPtr document(const QString& name) const;
    QString file_;
    QString saveFile_;
};

} // namespace cadhost
