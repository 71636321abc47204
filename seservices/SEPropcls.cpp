// SEPropcls: document properties of open documents and of document files.
#include "seservices/SEPropcls.h"

#include "app/Additional.h"
#include "app/Errors.h"
#include "app/Profiler.h"
#include "app/Seams.h"
#include "app/SharedState.h"
#include "seservices/automation/DispIds.h"

using automation::Call;
using automation::Get;
using automation::GetObject;
using automation::ObjectPtr;

namespace {

// Compared exactly and before trimming: with " Custom" as set name WriteFProp does not take its
// delete branch and RemoveFProp returns at once, although WriteFProp trims the name for the lookup
// itself.
const QString kCustom = QStringLiteral("Custom");

// Empty `sets` need no test here: the call helper throws an AutomationError for an empty
// reference, so the AppError handlers of the callers treat missing property sets like a missing
// set. The set is looked up anew for each call and not kept in a member.
ObjectPtr propertySet(const ObjectPtr& sets, const QString& name) {
    return GetObject(sets, seid::PropertySets::Item, {name});
}

/// What a failure says about itself: its description, or its code.
QString reasonOf(const AppError& failure) {
    if (!failure.Description().isEmpty()) {
        return failure.Description();
    }
    // The cast shows a negative number as its 32-bit pattern: -2147467259 becomes "Fehler
    // 0x80004005", and 91 is padded to "Fehler 0x0000005B". Upper-casing applies to the digits
    // only, so the "0x" stays as written.
    return QStringLiteral("Fehler 0x") + QString::number(static_cast<quint32>(failure.Number()), 16)
                                             .toUpper()
                                             .rightJustified(8, QLatin1Char('0'));
}

/// A property the write goes past: the pass does not stop for it, so the run
/// log is where the catalogue's keeper finds it.
void logNotWritten(const QString& setName, const QString& name, const QString& reason) {
    // The three texts go in with one `arg` call, so a "%1" or "%2" inside a property name is not
    // taken for a placeholder.
    Profiler::LogAppend(
        QStringLiteral("Eigenschaft %1/%2 nicht geschrieben: %3").arg(setName, name, reason));
    Profiler::LogFlush(QString());
}

/// Releases the document references on every way out of an operation,
/// including a failure thrown to the caller.
template <class F> struct OnExit {
    F f;
    // A destructor must not let an exception out, least of all while another one is passing
    // through; the callable given here may therefore only do work that cannot throw, such as
    // resetting references.
    ~OnExit() { f(); }
};
// Lets `OnExit release{lambda}` deduce the type of the lambda, which cannot be written out.
template <class F> OnExit(F) -> OnExit<F>;

} // namespace

// These codes are not those of SEPropTablecls: there 2 is text and 3 a 16-bit integer, here 2
// falls to the default and gives a Boolean, and 3 gives a date.
Variant SEPropcls::ConvertPropValue(const Variant& PropValue, int32_t pType) {
    switch (pType) {
    case 0:
        return PropValue.toText();
    case 1:
        return PropValue.toDouble();
    case 3:
        return PropValue.toDate();
    default:
        return PropValue.toBool();
    }
}

// Leaves the references to a file on disk alone, so a file opened with CreateFProp stays open
// across operations on an open document.
void SEPropcls::releaseDocRefs() {
    objProp_.reset();
    objPropSets_.reset();
}

// Does not touch `objFPropSets_`, which is what keeps the file open between operations;
// CreateFProp and TerminateFProp alone let go of it.
void SEPropcls::releaseFileRefs() {
    objFProp_.reset();
    objFPropSet_.reset();
}

Variant SEPropcls::ReadProp(const ObjectPtr& ActDoc, const QString& PropSetName,
                            const QString& PropName) {
    // The property sets of an earlier read go now, also when these cannot be
    // taken.
    releaseDocRefs();
    Variant result;
    try {
        objPropSets_ = GetObject(ActDoc, seid::Document::Properties);
        objProp_ =
            GetObject(propertySet(objPropSets_, PropSetName), seid::PropertySet::Item, {PropName});
        result = Get(objProp_, seid::Property::Value);
    } catch (const AppError&) {
        result = Variant();
    }
    objProp_.reset();
    return result;
}

// The two steps are caught separately, but a failure of the first carries over: the lookup on the
// empty `objPropSets_` throws as well and leaves `objProp_` empty. Callers therefore test
// `objProp_` alone, and empty can mean no document, no sets, no such set or no such property.
void SEPropcls::takeDocProperty(const ObjectPtr& ActDoc, const QString& PropSetName,
                                const QString& PropName) {
    releaseDocRefs();
    try {
        objPropSets_ = GetObject(ActDoc, seid::Document::Properties);
    } catch (const AppError&) {
        objPropSets_.reset();
    }
    try {
        objProp_ =
            GetObject(propertySet(objPropSets_, PropSetName), seid::PropertySet::Item, {PropName});
    } catch (const AppError&) {
        objProp_.reset();
    }
}

bool SEPropcls::WriteProp(const ObjectPtr& ActDoc, const QString& PropSetName,
                          const QString& PropName, const Variant& PropValue, int32_t pType) {
    OnExit release{[this] { releaseDocRefs(); }};

    // Up to the existing-property path every failure is ignored and the next
    // step runs.
    takeDocProperty(ActDoc, PropSetName, PropName);

    if (!objProp_) {
        // Keeps one unwritten property to one log line: after a failed Add the Save still runs,
        // but its failure is not logged a second time.
        bool added = false;
        try {
            const Variant value = ConvertPropValue(PropValue, pType);
            Call(propertySet(objPropSets_, PropSetName), seid::PropertySet::Add, {PropName, value});
            added = true;
        } catch (const AppError& e) {
            // A set that does not exist or refuses the property: still true.
            logNotWritten(PropSetName, PropName, reasonOf(e));
        }
        try {
            Call(propertySet(objPropSets_, PropSetName), seid::PropertySet::Save);
        } catch (const AppError& e) {
            if (added) {
                logNotWritten(PropSetName, PropName, reasonOf(e));
            }
        }
        return true;
    }

    // Number and reason are carried out of the handler because the choice between recovery and
    // giving up is made below it.
    int32_t code = 0;
    QString reason;
    try {
        // Assignment and commit share one handler, so an E_FAIL from Save leads into the recovery
        // just as one from the assignment does.
        automation::Put(objProp_, seid::Property::Value, ConvertPropValue(PropValue, pType));
        Call(propertySet(objPropSets_, PropSetName), seid::PropertySet::Save);
        return true;
    } catch (const AppError& e) {
        code = e.Number();
        reason = reasonOf(e);
    }

    // Recovery. Solid Edge answers E_FAIL when it will not change a property
    // in place; deleting and adding it again takes the new value. Failures
    // from here on are not caught: they reach the caller.
    bool result = false;
    if (code == automation::E_FAIL) {
        // The order matters: the old property has to be gone before one of the same name is added,
        // and its reference is dropped because it now points to a deleted property.
        Call(objProp_, seid::Property::Delete);
        objProp_.reset();
        const Variant value = ConvertPropValue(PropValue, pType);
        Call(propertySet(objPropSets_, PropSetName), seid::PropertySet::Add, {PropName, value});
        result = true;
    } else {
        logNotWritten(PropSetName, PropName, reason);
    }
    // Shared by both outcomes: after a recovery it commits the delete and the add together,
    // otherwise it commits the set without the new value.
    Call(propertySet(objPropSets_, PropSetName), seid::PropertySet::Save);
    return result;
}

void SEPropcls::ReadAllProps(const ObjectPtr& ActDoc) {
    OnExit release{[this] { releaseDocRefs(); }};
    objPropSets_ = GetObject(ActDoc, seid::Document::Properties);
    const int32_t setCount = Get(objPropSets_, seid::PropertySets::Count).toLong();
    // Sets and properties of an open document are counted from 1 to Count inclusive; those of a
    // file, in ReadAllFProps, run from 0 to Count - 1.
    for (int32_t i = 1; i <= setCount; ++i) {
        const ObjectPtr set = GetObject(objPropSets_, seid::PropertySets::Item, {i});
        const int32_t propCount = Get(set, seid::PropertySet::Count).toLong();
        for (int32_t j = 1; j <= propCount; ++j) {
            const QString setName = Get(set, seid::PropertySet::Name).toText();
            objProp_ = GetObject(set, seid::PropertySet::Item, {j});
            const QString text1 = Get(objProp_, seid::Property::Name).toText();
            const QString text2 = Get(objProp_, seid::Property::TypeName).toText();
            Q_UNUSED(setName);
            Q_UNUSED(text1);
            Q_UNUSED(text2);
            objProp_.reset();
        }
    }
}

// The property name comes before the set name here, the reverse of the other methods. Both are
// QString, so arguments in the wrong order still compile.
void SEPropcls::RemoveCustomProp(const ObjectPtr& ActDoc, const QString& PropName,
                                 const QString& PropSetName) {
    // Every step runs even when the one before failed.
    takeDocProperty(ActDoc, Additional::TrimBlanks(PropSetName), Additional::TrimBlanks(PropName));
    if (objProp_) {
        IgnoreFailure("a property that cannot be deleted stays; the caller goes on",
                      [&] { Call(objProp_, seid::Property::Delete); });
    }
    releaseDocRefs();
}

bool SEPropcls::CreateFProp(const QString& sDocName) {
    if (!Additional::FileExists(sDocName, false)) {
        return false;
    }
    ObjectPtr component;
    try {
        // The component is created before the old references go: if the file is missing or
        // creation fails, a file opened earlier stays open. Once creation has succeeded, the
        // earlier file is given up even if Open then fails.
        component = automation::RunningObjects::CreateObject(
            QString::fromLatin1(seid::FileProperties::ProgId));
    } catch (const AppError&) {
        return false;
    }
    // From here the new component replaces the properties held before.
    releaseFileRefs();
    objFPropSets_ = component;
    try {
        Call(objFPropSets_, seid::FileProperties::Open, {sDocName});
    } catch (const AppError&) {
        // An unopened component holds no file: the object is closed.
        objFPropSets_.reset();
        return false;
    }
    return true;
}

Variant SEPropcls::ReadFProp(const QString& PropSetName, const QString& PropName) {
    Variant result;
    try {
        // With no file open this first call throws on the empty reference, which is how the closed
        // state ends in an Empty result without a test of its own.
        objFPropSet_ = GetObject(objFPropSets_, seid::FileProperties::Item,
                                 {Additional::TrimBlanks(PropSetName)});
        objFProp_ = GetObject(objFPropSet_, seid::FilePropertySet::Item,
                              {Additional::TrimBlanks(PropName)});
        result = Get(objFProp_, seid::FileProperty::Value);
    } catch (const AppError&) {
        result = Variant();
    }
    releaseFileRefs();
    return result;
}

bool SEPropcls::WriteFProp(const QString& PropSetName, const QString& PropName,
                           const Variant& PropValue, int32_t pType, bool& bDel) {
    // Every failure is ignored and the next step runs.
    releaseFileRefs();
    const QString setName = Additional::TrimBlanks(PropSetName);
    const QString propName = Additional::TrimBlanks(PropName);
    try {
        objFPropSet_ = GetObject(objFPropSets_, seid::FileProperties::Item, {setName});
    } catch (const AppError&) {
        objFPropSet_.reset();
    }
    try {
        objFProp_ = GetObject(objFPropSet_, seid::FilePropertySet::Item, {propName});
    } catch (const AppError&) {
        objFProp_.reset();
    }

    // After the delete, control runs on through the write steps below, so both references must be
    // released. If only `objFProp_` were empty, the Add below would create the property again;
    // with the set empty too, Add and Save fail at once and are ignored.
    if (PropSetName == kCustom && bDel) {
        IgnoreFailure("a property that is not there needs no delete; the commit follows",
                      [&] { Call(objFProp_, seid::FileProperty::Delete); });
        IgnoreFailure("a delete reports success whatever the commit answers",
                      [&] { Call(objFPropSet_, seid::FilePropertySet::Save); });
        // With both released the steps below find nothing to change.
        releaseFileRefs();
    }

    if (!objFProp_) {
        IgnoreFailure("a set that refuses the property leaves the file as it was", [&] {
            const Variant value = ConvertPropValue(PropValue, pType);
            // Add comes first and its result is turned into a reference afterwards; if that result
            // is no object, the failure is ignored and the Save below still commits the set.
            objFProp_ = automation::AsObject(
                Call(objFPropSet_, seid::FilePropertySet::Add, {propName, value}));
        });
    } else {
        IgnoreFailure("a value the property refuses leaves the old one", [&] {
            Call(objFProp_, seid::FileProperty::SetValue, {ConvertPropValue(PropValue, pType)});
        });
    }
    IgnoreFailure("a write of the file's properties reports success whatever the commit answers",
                  [&] { Call(objFPropSet_, seid::FilePropertySet::Save); });
    releaseFileRefs();
    return true;
}

void SEPropcls::RemoveFProp(const QString& PropSetName, const QString& PropName) {
    if (PropSetName != kCustom) {
        return;
    }
    // One block for all four steps, unlike WriteFProp: the first failure skips the rest, so a
    // failed lookup or Delete is not followed by a Save.
    IgnoreFailure("a property that is not in the file needs no removal", [&] {
        objFPropSet_ = GetObject(objFPropSets_, seid::FileProperties::Item, {kCustom});
        objFProp_ = GetObject(objFPropSet_, seid::FilePropertySet::Item,
                              {Additional::TrimBlanks(PropName)});
        Call(objFProp_, seid::FileProperty::Delete);
        Call(objFPropSet_, seid::FilePropertySet::Save);
    });
    releaseFileRefs();
}

void SEPropcls::TerminateFProp(bool bSave) {
    try {
        // Without `bSave` no call is made on the component, so closing when no file is open passes
        // silently. With `bSave` the same state throws on the empty reference and shows the
        // message.
        if (bSave) {
            Call(objFPropSets_, seid::FileProperties::Save);
        }
        // Reached only after a successful Save or when none was asked for; after a failed one the
        // file stays held, and the caller can try again or call with false to let it go.
        releaseFileRefs();
        objFPropSets_.reset();
    } catch (const AppError&) {
        Seams::ShowMessageBox(
            QStringLiteral("Die Eigenschaften wurden nicht gespeichert, mögliche Ursachen:") +
                QStringLiteral("\r\n") +
                QStringLiteral("Die Datei ist schreibgeschützt, Solid Edge Versionskonflikt"),
            MsgIcon::None, AppTitle);
    }
}

void SEPropcls::ReadAllFProps() {
    // Every failure is ignored: a set or property that cannot be read is
    // skipped and the walk goes on.
    int32_t setCount = 0;
    try {
        setCount = Get(objFPropSets_, seid::FileProperties::Count).toLong();
    } catch (const AppError&) {
        setCount = 0;
    }
    for (int32_t i = 0; i < setCount; ++i) {
        QString setName;
        int32_t propCount = 0;
        try {
            // Item, name and count stand or fall together: if one of them throws, the count is 0
            // and the set is passed over.
            objFPropSet_ = GetObject(objFPropSets_, seid::FileProperties::Item, {i});
            setName = Get(objFPropSet_, "Name").toText();
            propCount = Get(objFPropSet_, seid::Collection::Count).toLong();
        } catch (const AppError&) {
            propCount = 0;
        }
        for (int32_t j = 0; j < propCount; ++j) {
            IgnoreFailure("a property that cannot be read is left out of the listing", [&] {
                objFProp_ = GetObject(objFPropSet_, seid::Collection::Item, {j});
                const QString line =
                    setName + QLatin1Char('\t') + Get(objFProp_, seid::FileProperty::Id).toText() +
                    QLatin1Char('\t') + Get(objFProp_, seid::FileProperty::Name).toText() +
                    QLatin1Char('\t') + Get(objFProp_, seid::FileProperty::Value).toText();
                Q_UNUSED(line);
            });
            // Stands outside the ignored block so that it also runs after a failure, and no
            // property is carried into the next round.
            objFProp_.reset();
        }
        objFPropSet_.reset();
    }
    releaseFileRefs();
}
