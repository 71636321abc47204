// SEPropcls: document properties of open documents and of document files.
#include "seservices/SEPropcls.h"

#include "app/Additional.h"
#include "app/Errors.h"
#include "app/Seams.h"
#include "app/SharedState.h"

#include <exception>

using automation::Call;
using automation::DispId;
using automation::Get;
using automation::GetObject;
using automation::ObjectPtr;

namespace {

// Property sets of an open document.
constexpr DispId kSetsItem = 0;  // set by name or position from 1
constexpr DispId kSetsCount = 1; // number of sets
// One property set of an open document.
constexpr DispId kSetItem = 0;  // property by name or position from 1
constexpr DispId kSetCount = 1; // number of properties
constexpr DispId kSetAdd = 8;   // add (name, value)
constexpr DispId kSetCommit = 5;
constexpr DispId kSetName = 6;
// One property of an open document.
constexpr DispId kPropText1 = 1;
constexpr DispId kPropValue = 2;
constexpr DispId kPropText2 = 3;
constexpr DispId kPropDelete = 6;

// The file-properties component, by the position of the method in each of
// its interfaces.
constexpr DispId kFSetsOpen = 1;
constexpr DispId kFSetsCount = 2;
constexpr DispId kFSetsItem = 3; // set by name or position from 0
constexpr DispId kFSetsSave = 5;
constexpr DispId kFSetItem = 2; // property by name
constexpr DispId kFSetCommit = 4;
constexpr DispId kFSetAdd = 5; // add (name, value), returns the property
constexpr DispId kFPropText = 1;
constexpr DispId kFPropValue = 2;
constexpr DispId kFPropAssign = 3;
constexpr DispId kFPropDelete = 4;
constexpr DispId kFPropNumber = 5;

const QString kCustom = QStringLiteral("Custom");

ObjectPtr propertySet(const ObjectPtr& sets, const QString& name) {
    return GetObject(sets, kSetsItem, {name});
}

/// Releases the document references on every way out of an operation,
/// including a failure thrown to the caller.
template <class F> struct OnExit {
    F f;
    ~OnExit() { f(); }
};
template <class F> OnExit(F) -> OnExit<F>;

} // namespace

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

void SEPropcls::releaseDocRefs() {
    objProp_.reset();
    objPropSets_.reset();
}

void SEPropcls::releaseFileRefs() {
    objFProp_.reset();
    objFPropSet_.reset();
}

Variant SEPropcls::ReadProp(const ObjectPtr& ActDoc, const QString& PropSetName,
                            const QString& PropName) {
    Variant result;
    try {
        objPropSets_ = GetObject(ActDoc, "Properties");
        objProp_ = GetObject(propertySet(objPropSets_, PropSetName), kSetItem, {PropName});
        result = Get(objProp_, kPropValue);
    } catch (const std::exception&) {
        result = Variant();
    }
    objProp_.reset();
    return result;
}

bool SEPropcls::WriteProp(const ObjectPtr& ActDoc, const QString& PropSetName,
                          const QString& PropName, const Variant& PropValue, int32_t pType) {
    OnExit release{[this] { releaseDocRefs(); }};

    // Up to the existing-property path every failure is ignored and the next
    // step runs.
    objPropSets_.reset();
    objProp_.reset();
    try {
        objPropSets_ = GetObject(ActDoc, "Properties");
    } catch (const std::exception&) {
        objPropSets_.reset();
    }
    try {
        objProp_ = GetObject(propertySet(objPropSets_, PropSetName), kSetItem, {PropName});
    } catch (const std::exception&) {
        objProp_.reset();
    }

    if (!objProp_) {
        try {
            const Variant value = ConvertPropValue(PropValue, pType);
            Call(propertySet(objPropSets_, PropSetName), kSetAdd, {PropName, value});
        } catch (const std::exception&) {
            // A set that does not exist or refuses the property: still true.
        }
        try {
            Call(propertySet(objPropSets_, PropSetName), kSetCommit);
        } catch (const std::exception&) {
        }
        return true;
    }

    int32_t code = 0;
    try {
        automation::Put(objProp_, kPropValue, ConvertPropValue(PropValue, pType));
        Call(propertySet(objPropSets_, PropSetName), kSetCommit);
        return true;
    } catch (const AppError& e) {
        code = e.Number();
    } catch (const std::exception&) {
        code = 0;
    }

    // Recovery. Solid Edge answers E_FAIL when it will not change a property
    // in place; deleting and adding it again takes the new value. Failures
    // from here on are not caught: they reach the caller.
    bool result = false;
    if (code == automation::E_FAIL) {
        Call(objProp_, kPropDelete);
        objProp_.reset();
        const Variant value = ConvertPropValue(PropValue, pType);
        Call(propertySet(objPropSets_, PropSetName), kSetAdd, {PropName, value});
        result = true;
    }
    Call(propertySet(objPropSets_, PropSetName), kSetCommit);
    return result;
}

void SEPropcls::ReadAllProps(const ObjectPtr& ActDoc) {
    OnExit release{[this] { releaseDocRefs(); }};
    objPropSets_ = GetObject(ActDoc, "Properties");
    const int32_t setCount = Get(objPropSets_, kSetsCount).toLong();
    for (int32_t i = 1; i <= setCount; ++i) {
        const ObjectPtr set = GetObject(objPropSets_, kSetsItem, {i});
        const int32_t propCount = Get(set, kSetCount).toLong();
        for (int32_t j = 1; j <= propCount; ++j) {
            const QString setName = Get(set, kSetName).toText();
            objProp_ = GetObject(set, kSetItem, {j});
            const QString text1 = Get(objProp_, kPropText1).toText();
            const QString text2 = Get(objProp_, kPropText2).toText();
            Q_UNUSED(setName);
            Q_UNUSED(text1);
            Q_UNUSED(text2);
            objProp_.reset();
        }
    }
}

void SEPropcls::RemoveCustomProp(const ObjectPtr& ActDoc, const QString& PropName,
                                 const QString& PropSetName) {
    // Every step runs even when the one before failed.
    objProp_.reset();
    try {
        objPropSets_ = GetObject(ActDoc, "Properties");
    } catch (const std::exception&) {
        objPropSets_.reset();
    }
    try {
        objProp_ = GetObject(propertySet(objPropSets_, PropSetName.trimmed()), kSetItem,
                             {PropName.trimmed()});
    } catch (const std::exception&) {
        objProp_.reset();
    }
    if (objProp_) {
        try {
            Call(objProp_, kPropDelete);
        } catch (const std::exception&) {
        }
    }
    releaseDocRefs();
}

bool SEPropcls::CreateFProp(const QString& sDocName) {
    if (!Additional::FileExists(sDocName, false)) {
        return false;
    }
    ObjectPtr component;
    try {
        component =
            automation::RunningObjects::CreateObject(QStringLiteral("SolidEdge.FileProperties"));
    } catch (const std::exception&) {
        return false;
    }
    // From here the new component replaces the properties held before.
    releaseFileRefs();
    objFPropSets_ = component;
    try {
        Call(objFPropSets_, kFSetsOpen, {sDocName});
    } catch (const std::exception&) {
        // An unopened component holds no file: the object is closed.
        objFPropSets_.reset();
        return false;
    }
    return true;
}

Variant SEPropcls::ReadFProp(const QString& PropSetName, const QString& PropName) {
    Variant result;
    try {
        objFPropSet_ =
            automation::AsObject(Call(objFPropSets_, kFSetsItem, {PropSetName.trimmed()}));
        objFProp_ = automation::AsObject(Call(objFPropSet_, kFSetItem, {PropName.trimmed()}));
        result = Call(objFProp_, kFPropValue);
    } catch (const std::exception&) {
        result = Variant();
    }
    releaseFileRefs();
    return result;
}

bool SEPropcls::WriteFProp(const QString& PropSetName, const QString& PropName,
                           const Variant& PropValue, int32_t pType, bool& bDel) {
    // Every failure is ignored and the next step runs.
    releaseFileRefs();
    const QString setName = PropSetName.trimmed();
    const QString propName = PropName.trimmed();
    try {
        objFPropSet_ = automation::AsObject(Call(objFPropSets_, kFSetsItem, {setName}));
    } catch (const std::exception&) {
        objFPropSet_.reset();
    }
    try {
        objFProp_ = automation::AsObject(Call(objFPropSet_, kFSetItem, {propName}));
    } catch (const std::exception&) {
        objFProp_.reset();
    }

    if (PropSetName == kCustom && bDel) {
        try {
            Call(objFProp_, kFPropDelete);
        } catch (const std::exception&) {
        }
        try {
            Call(objFPropSet_, kFSetCommit);
        } catch (const std::exception&) {
        }
        // With both released the steps below find nothing to change.
        releaseFileRefs();
    }

    if (!objFProp_) {
        try {
            const Variant value = ConvertPropValue(PropValue, pType);
            objFProp_ = automation::AsObject(Call(objFPropSet_, kFSetAdd, {propName, value}));
        } catch (const std::exception&) {
        }
    } else {
        try {
            Call(objFProp_, kFPropAssign, {ConvertPropValue(PropValue, pType)});
        } catch (const std::exception&) {
        }
    }
    try {
        Call(objFPropSet_, kFSetCommit);
    } catch (const std::exception&) {
    }
    releaseFileRefs();
    return true;
}

void SEPropcls::RemoveFProp(const QString& PropSetName, const QString& PropName) {
    if (PropSetName != kCustom) {
        return;
    }
    try {
        objFPropSet_ = automation::AsObject(Call(objFPropSets_, kFSetsItem, {kCustom}));
        objFProp_ = automation::AsObject(Call(objFPropSet_, kFSetItem, {PropName.trimmed()}));
        Call(objFProp_, kFPropDelete);
        Call(objFPropSet_, kFSetCommit);
    } catch (const std::exception&) {
    }
    releaseFileRefs();
}

void SEPropcls::TerminateFProp(bool bSave) {
    try {
        if (bSave) {
            Call(objFPropSets_, kFSetsSave);
        }
        releaseFileRefs();
        objFPropSets_.reset();
    } catch (const std::exception&) {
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
        setCount = Call(objFPropSets_, kFSetsCount).toLong();
    } catch (const std::exception&) {
        setCount = 0;
    }
    for (int32_t i = 0; i < setCount; ++i) {
        QString setName;
        int32_t propCount = 0;
        try {
            objFPropSet_ = automation::AsObject(Call(objFPropSets_, kFSetsItem, {i}));
            setName = Get(objFPropSet_, "Name").toText();
            propCount = Get(objFPropSet_, "Count").toLong();
        } catch (const std::exception&) {
            propCount = 0;
        }
        for (int32_t j = 0; j < propCount; ++j) {
            try {
                objFProp_ = automation::AsObject(Get(objFPropSet_, "Item", {j}));
                const QString line = setName + QLatin1Char('\t') +
                                     Call(objFProp_, kFPropNumber).toText() + QLatin1Char('\t') +
                                     Call(objFProp_, kFPropText).toText() + QLatin1Char('\t') +
                                     Call(objFProp_, kFPropValue).toText();
                Q_UNUSED(line);
            } catch (const std::exception&) {
            }
            objFProp_.reset();
        }
        objFPropSet_.reset();
    }
    releaseFileRefs();
}
