/*
 * Answers late-bound calls from a table of named members, each with a getter and an optional
 * setter. Invoke looks the member up, counts the call, passes it to Delays, lets Faults make it
 * fail and then hands it to run, which calls the getter or setter and turns conversion errors into
 * automation errors. InvokeDirect goes straight to run, and a depth counter shared by all objects
 * makes nested Invoke calls skip the same steps.
 */
#include "seservices/standin/StandinObject.h"

#include "seservices/standin/Delays.h"
#include "seservices/standin/Faults.h"

#include <QRegularExpression>

namespace standin {

using automation::AutomationError;

StandinObject::StandinObject(QString className) : className_(std::move(className)) {}

// Names are compared without letter case, so "item" replaces "Item". The new entry starts with
// both counters at zero and keeps the old one's place in the table.
void StandinObject::AddProperty(const QString& name, DispId id, Getter get, Setter put) {
    if (id == automation::DISPID_UNKNOWN) {
        id = nextOwnId_++;
    }
    // A later definition of the same name replaces the earlier one, so a
    // collection can give its "Item" a behaviour of its own.
    for (Entry& e : entries_) {
        if (e.name.compare(name, Qt::CaseInsensitive) == 0) {
            e = Entry{name, id, std::move(get), std::move(put)};
            return;
        }
    }
    entries_.push_back(Entry{name, id, std::move(get), std::move(put)});
}

void StandinObject::AddMethod(const QString& name, DispId id, Getter call) {
    AddProperty(name, id, std::move(call));
}

StandinObject::Entry* StandinObject::find(const Member& member) {
    return const_cast<Entry*>(std::as_const(*this).find(member));
}

const StandinObject::Entry* StandinObject::find(const Member& member) const {
    for (const Entry& e : entries_) {
        if (NamesMember(member, e.name, e.id)) {
            return &e;
        }
    }
    return nullptr;
}

// The reference points into entries_, so no member may be added while a call through it is
// running.
StandinObject::Entry& StandinObject::require(const Member& member) {
    Entry* e = find(member);
    if (!e) {
        Fail(member.byId() ? automation::DISP_E_MEMBERNOTFOUND : automation::DISP_E_UNKNOWNNAME,
             QStringLiteral("%1 hat keinen Member %2").arg(className_, member.text()));
    }
    return *e;
}

bool StandinObject::HasMember(const Member& member) const {
    return find(member) != nullptr;
}

// Zero means either not called or unknown; HasMember tells the two apart.
int StandinObject::CallCount(const Member& member) const {
    const Entry* e = find(member);
    return e ? e->reads : 0;
}

int StandinObject::PutCount(const Member& member) const {
    const Entry* e = find(member);
    return e ? e->puts : 0;
}

void StandinObject::ResetCallCounts() {
    for (Entry& e : entries_) {
        e.reads = 0;
        e.puts = 0;
    }
}

void StandinObject::Fail(int32_t code, const QString& description) const {
    throw AutomationError(code, description, QStringLiteral("SolidEdge.") + className_);
}

// The index counts from 0 but the message from 1: a missing args[1] is reported as argument 2. An
// empty variant that is present passes, unlike in HasArg.
const Variant& StandinObject::Arg(const Args& args, size_t index) const {
    if (args.size() <= index) {
        Fail(automation::DISP_E_BADPARAMCOUNT,
             QStringLiteral("%1: Argument %2 fehlt").arg(className_).arg(index + 1));
    }
    return args[index];
}

namespace {

/// Depth of direct calls under way: the calls a direct call makes inside the
/// stand-in (an item taken through a collection-valued member) are direct too.
int directCalls = 0;

// The destructor also runs when the call throws, so a failed direct call cannot leave counting and
// faults switched off for later calls.
struct DirectScope {
    DirectScope() { ++directCalls; }
    ~DirectScope() { --directCalls; }
    DirectScope(const DirectScope&) = delete;
    DirectScope& operator=(const DirectScope&) = delete;
};

} // namespace

Variant StandinObject::Invoke(const Member& member, InvokeKind kind, Args& args) {
    Entry& entry = require(member);
    if (directCalls > 0) {
        return run(entry, kind, args);
    }
    // Counting comes before the fault check, so a call that fails by an armed fault or inside run
    // still counts; an unknown member has already failed in require.
    if (kind == InvokeKind::PropertyPut) {
        ++entry.puts;
    } else {
        ++entry.reads;
    }
    Delays::Note(*this, entry.name, entry.id);
    if (const auto fault = Faults::Take(*this, entry.name, entry.id, kind)) {
        Fail(fault->code, fault->description.isEmpty()
                              ? QStringLiteral("Fehler in %1.%2").arg(className_, entry.name)
                              : fault->description);
    }
    return run(entry, kind, args);
}

// The scope must exist before run: a getter using Collect calls Invoke on the collection, which
// then sees a depth above 0 and skips counting and faults.
Variant StandinObject::InvokeDirect(const Member& member, InvokeKind kind, Args& args) {
    const DirectScope direct;
    return run(require(member), kind, args);
}

Variant StandinObject::run(Entry& entry, InvokeKind kind, Args& args) {
    // Keep the object alive through its own call (a member may release the
    // last other reference to it, as Delete does).
    const auto keep = shared_from_this();
    try {
        if (kind == InvokeKind::PropertyPut) {
            if (!entry.put) {
                Fail(automation::DISP_E_MEMBERNOTFOUND,
                     QStringLiteral("%1.%2 kann nicht gesetzt werden").arg(className_, entry.name));
            }
            if (args.empty()) {
                Fail(automation::DISP_E_BADPARAMCOUNT,
                     QStringLiteral("%1.%2: kein Wert").arg(className_, entry.name));
            }
            // The new value comes last: for arguments (3, 7.5) the setter receives the list (3)
            // and the value 7.5.
            const Variant value = args.back();
            Args rest(args.begin(), args.end() - 1);
            entry.put(rest, value);
            return {};
        }
        if (!entry.get) {
            Fail(automation::DISP_E_MEMBERNOTFOUND,
                 QStringLiteral("%1.%2 kann nur gesetzt werden").arg(className_, entry.name));
        }
        return entry.get(args);
    } catch (const ConversionError& e) {
        Fail(e.kind() == ConversionError::Overflow ? automation::DISP_E_OVERFLOW
                                                   : automation::DISP_E_TYPEMISMATCH,
             QStringLiteral("%1.%2: %3").arg(className_, entry.name, e.Description()));
    }
}

// Builds a regular expression character by character: "M?t*" becomes "M.t.*".
bool MatchesPattern(const QString& name, const QString& pattern, Qt::CaseSensitivity cs) {
    QString expression;
    for (const QChar c : pattern) {
        if (c == QLatin1Char('*')) {
            expression += QStringLiteral(".*");
        } else if (c == QLatin1Char('?')) {
            expression += QLatin1Char('.');
        } else {
            // Escaped, so a dot or bracket in the pattern matches only itself.
            expression += QRegularExpression::escape(QString(c));
        }
    }
    QRegularExpression::PatternOptions options = QRegularExpression::DotMatchesEverythingOption;
    if (cs == Qt::CaseInsensitive) {
        options |= QRegularExpression::CaseInsensitiveOption;
    }
    // Anchored at both ends, so "Len" does not match "Length" but "Len*" does; an empty pattern
    // matches only an empty name.
    const QRegularExpression re(QRegularExpression::anchoredPattern(expression), options);
    return re.match(name).hasMatch();
}

} // namespace standin
