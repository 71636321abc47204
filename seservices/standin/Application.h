// The application object of the stand-in CAD application: its documents and
// the active one, the application events, the batch flag and the numbered
// commands (both recorded for tests), and the environments with their command
// bars. Tests change the active document or leave the environment through
// Activate() and LeaveEnvironment(), which raise the events as the CAD system
// would.
#pragma once

#include "seservices/standin/Document.h"
#include "seservices/standin/Environments.h"
#include "seservices/standin/StandinObject.h"

namespace standin {

class Application : public StandinObject {
public:
    Application();

    const std::shared_ptr<Collection<Document>>& Documents() const { return documents_; }
    DocumentPtr FindDocument(const QString& name) const { return documents_->Find(name); }
    /// Adds a document; fails with E_FAIL when one of that name is there.
    DocumentPtr AddDocument(DocumentPtr document);
    /// Null when no document is active.
    DocumentPtr ActiveDocument() const { return active_; }
    /// Makes `document` (one of the session's, or null) active; when `raise`,
    /// raises AfterActiveDocumentChange with it.
    void Activate(const DocumentPtr& document, bool raise = true);
    /// Raises BeforeEnvironmentDeactivate with the current environment.
    void LeaveEnvironment();

    const std::shared_ptr<automation::EventSource>& Events() const { return events_; }
    const std::shared_ptr<standin::Environments>& EnvironmentList() const { return environments_; }
    /// The current environment's name: the one set, or the active document's
    /// ("Part", "SheetMetal", "Assembly", "Detail").
    QString EnvironmentName() const;
    void SetEnvironmentName(const QString& name) { environment_ = name; }

    bool DelayCompute() const { return delayCompute_; }
    /// Every value written to the batch flag, in order.
    const std::vector<bool>& DelayComputeWrites() const { return delayComputeWrites_; }
    /// Every numbered command run, in order.
    const std::vector<int32_t>& StartedCommands() const { return commands_; }

    static std::shared_ptr<Application> FromJson(const JsonNode& session);
    QJsonObject ToJson() const;

private:
    std::shared_ptr<Collection<Document>> documents_;
    DocumentPtr active_;
    std::shared_ptr<automation::EventSource> events_;
    std::shared_ptr<standin::Environments> environments_;
    QString environment_;
    bool delayCompute_ = false;
    std::vector<bool> delayComputeWrites_;
    std::vector<int32_t> commands_;
};

using ApplicationPtr = std::shared_ptr<Application>;

} // namespace standin
