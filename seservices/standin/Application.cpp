/*
 * Answers automation calls on the application from plain C++ state: the constructor registers
 * members whose functions read or change the fields when called. Loading builds that state in
 * stages: all documents first, then the occurrences that refer to them by name, then the check
 * that no assembly contains itself, and last the active document, the environments and the batch
 * flag. Occurrences hold only weak references, so the document list, not an assembly, keeps a
 * placed document alive. Saving writes the keys that loading reads.
 */
#include "seservices/standin/Application.h"

#include "seservices/automation/DispIds.h"

#include <map>

namespace standin {

using automation::ToVariant;

namespace {

/// Fails when an assembly contains itself, directly or through others,
/// naming the documents of the loop and the occurrence that closes it.
/// `documents` are the session's documents in file order, `nodes` their
/// objects in the file.
void refuseAssemblyCycles(const std::vector<DocumentPtr>& documents,
                          const std::vector<JsonNode>& nodes) {
    // Occurrences hand out a document pointer, not a position, so this leads from the pointer back
    // to the index shared by documents, marks and nodes.
    std::map<const Document*, size_t> index;
    for (size_t i = 0; i < documents.size(); ++i) {
        index.emplace(documents[i].get(), i);
    }
    // New is not yet visited, OnPath is the current step or one of the assemblies leading to it,
    // and Done has had all its occurrences followed without closing a loop.
    enum class Mark { New, OnPath, Done };
    std::vector<Mark> marks(documents.size(), Mark::New);
    struct Step {
        size_t document;
        size_t next = 0; ///< the next occurrence to follow
    };
    for (size_t root = 0; root < documents.size(); ++root) {
        // Every document is tried as a root, since nothing tells which ones stand at the top;
        // those already walked from an earlier root are skipped.
        if (marks[root] != Mark::New) {
            continue;
        }
        // Depth first without recursion, so a long chain of assemblies in a
        // file cannot exhaust the stack.
        std::vector<Step> path{{root}};
        marks[root] = Mark::OnPath;
        while (!path.empty()) {
            // This reference points into path, and the push_back below may move the elements, so
            // the step is advanced before the push and not touched after it.
            Step& step = path.back();
            const auto& occurrences = documents[step.document]->Occurrences();
            // Parts and drafts have no occurrence collection, so they finish at once, like an
            // assembly with nothing left to follow.
            if (!occurrences || step.next >= occurrences->items.size()) {
                marks[step.document] = Mark::Done;
                path.pop_back();
                continue;
            }
            const size_t occurrence = step.next++;
            const size_t target =
                index.at(occurrences->items[occurrence]->OccurrenceDocument().get());
            if (marks[target] == Mark::OnPath) {
                QStringList names;
                // Example: A places B, B places C, C places B. The path is A, B, C and the target
                // is B, so names are collected from B on and the message ends in "B → C → B"; A
                // leads into the loop but is not part of it.
                bool inLoop = false;
                for (const Step& s : path) {
                    inLoop = inLoop || s.document == target;
                    if (inLoop) {
                        names << documents[s.document]->Name();
                    }
                }
                names << documents[target]->Name();
                // ReadAssembly adds one occurrence per entry of the list, in order, so the
                // occurrence's index also finds its JSON node.
                nodes[step.document].children("occurrences")[occurrence].fail(
                    QStringLiteral("document"), QStringLiteral("Baugruppe enthält sich selbst: ") +
                                                    names.join(QStringLiteral(" → ")));
            }
            // A Done target is not entered again, so a part placed by many assemblies is walked
            // once.
            if (marks[target] == Mark::New) {
                marks[target] = Mark::OnPath;
                path.push_back({target});
            }
        }
    }
}

} // namespace

Application::Application()
    : StandinObject(QStringLiteral("Application")),
      documents_(std::make_shared<Collection<Document>>(QStringLiteral("Documents"),
                                                        Collection<Document>::Shape{})),
      events_(std::make_shared<automation::EventSource>()),
      environments_(Environments::Standard()) {
    AddProperty(QStringLiteral("Name"), automation::DISPID_UNKNOWN,
                [](Args&) { return Variant("Solid Edge"); });
    AddProperty(QStringLiteral("ActiveDocument"), seid::Application::ActiveDocument, [this](Args&) {
        if (!active_) {
            Fail(automation::E_FAIL, QStringLiteral("Kein Dokument aktiv"));
        }
        return ToVariant(active_);
    });
    // With no active document this answers 0, whereas ActiveDocument fails.
    AddProperty(QStringLiteral("ActiveDocumentType"), seid::Application::ActiveDocumentType,
                [this](Args&) { return Variant(active_ ? active_->Type() : int32_t(0)); });
    AddProperty(QStringLiteral("ApplicationEvents"), seid::Application::ApplicationEvents,
                [this](Args&) { return ToVariant(events_); });
    AddProperty(QStringLiteral("Documents"), automation::DISPID_UNKNOWN,
                [this](Args& args) { return Collect(documents_, args); });
    AddProperty(
        QStringLiteral("DelayCompute"), seid::Application::DelayCompute,
        [this](Args&) { return Variant(delayCompute_); },
        [this](Args&, const Variant& value) {
            delayCompute_ = value.toBool();
            delayComputeWrites_.push_back(delayCompute_);
        });
    AddMethod(QStringLiteral("StartCommand"), seid::Application::StartCommand, [this](Args& args) {
        commands_.push_back(Arg(args, 0).toLong());
        return Variant();
    });
    AddProperty(QStringLiteral("ActiveEnvironment"), seid::Application::ActiveEnvironment,
                [this](Args&) { return Variant(EnvironmentName()); });
    AddProperty(QStringLiteral("Environments"), seid::Application::Environments,
                [this](Args& args) { return Collect(environments_, args); });
}

DocumentPtr Application::AddDocument(DocumentPtr document) {
    if (!document || FindDocument(document->Name())) {
        Fail(automation::E_FAIL, QStringLiteral("Dokument leer oder doppelt"));
    }
    documents_->items.push_back(document);
    return document;
}

void Application::Activate(const DocumentPtr& document, bool raise) {
    // Set before the event, so a handler that asks for ActiveDocument already gets the new one. A
    // null document is passed on to the event as well.
    active_ = document;
    if (raise) {
        events_->Raise(QString::fromLatin1(seid::ApplicationEvents::AfterActiveDocumentChange),
                       {ToVariant(document)});
    }
}

void Application::LeaveEnvironment() {
    // The event carries the environment object looked up by name, so the current name has to be in
    // the list for handlers to receive an environment.
    events_->Raise(QString::fromLatin1(seid::ApplicationEvents::BeforeEnvironmentDeactivate),
                   {ToVariant(environments_->Find(EnvironmentName()))});
}

QString Application::EnvironmentName() const {
    if (!environment_.isEmpty()) {
        return environment_;
    }
    // With nothing active the type counts as a part, so the answer is "Part", as it is for type
    // codes without a case here.
    switch (active_ ? active_->Type() : secode::DocumentPart) {
    case secode::DocumentSheetMetal:
        return QStringLiteral("SheetMetal");
    case secode::DocumentAssembly:
        return QStringLiteral("Assembly");
    case secode::DocumentDraft:
        return QStringLiteral("Detail");
    default:
        return QStringLiteral("Part");
    }
}

std::shared_ptr<Application> Application::FromJson(const JsonNode& session) {
    auto app = std::make_shared<Application>();
    const std::vector<JsonNode> documents = session.children("documents");
    for (const JsonNode& d : documents) {
        DocumentPtr document = Document::FromJson(d);
        if (app->FindDocument(document->Name())) {
            d.fail(QStringLiteral("name"), QStringLiteral("doppelt"));
        }
        app->documents_->items.push_back(document);
    }
    // Occurrences name documents of the session, so they are read once all are there.
    for (size_t i = 0; i < documents.size(); ++i) {
        app->documents_->items[i]->ReadAssembly(
            documents[i], [&app](const QString& name) { return app->FindDocument(name); });
    }
    refuseAssemblyCycles(app->documents_->items, documents);
    const QString active = session.text("activeDocument");
    if (!active.isEmpty()) {
        // Set directly instead of through Activate, so loading raises no event.
        app->active_ = app->FindDocument(active);
        if (!app->active_) {
            session.fail(QStringLiteral("activeDocument"),
                         QStringLiteral("kein Dokument \"%1\"").arg(active));
        }
    }
    if (session.has("environments")) {
        // A given list replaces the standard environments from the constructor; an empty one
        // leaves the application with none.
        app->environments_ = std::make_shared<standin::Environments>();
        for (const JsonNode& e : session.children("environments")) {
            auto environment = Environment::FromJson(e);
            if (app->environments_->Find(environment->ItemName())) {
                e.fail(QStringLiteral("name"), QStringLiteral("doppelt"));
            }
            app->environments_->items.push_back(environment);
        }
    }
    app->environment_ = session.text("environment");
    // Goes round the DelayCompute property, so a loaded flag does not appear among the recorded
    // writes.
    app->delayCompute_ = session.flag("delayCompute");
    return app;
}

// The recorded commands and flag writes are not saved. An environment name is written only when
// one was set; a name derived from the active document is left out and derived again after
// loading.
QJsonObject Application::ToJson() const {
    QJsonArray documents;
    for (const DocumentPtr& d : documents_->items) {
        documents.append(d->ToJson());
    }
    QJsonArray environments;
    for (const EnvironmentPtr& e : environments_->items) {
        environments.append(e->ToJson());
    }
    QJsonObject o{{QStringLiteral("format"), QStringLiteral("stelvarn-standin-session")},
                  {QStringLiteral("version"), 1},
                  {QStringLiteral("documents"), documents},
                  {QStringLiteral("environments"), environments}};
    if (active_) {
        o.insert(QStringLiteral("activeDocument"), active_->Name());
    }
    if (!environment_.isEmpty()) {
        o.insert(QStringLiteral("environment"), environment_);
    }
    if (delayCompute_) {
        o.insert(QStringLiteral("delayCompute"), true);
    }
    return o;
}

} // namespace standin
