// SEPropcls: the program's access to Solid Edge document properties, both of
// an open document (through its "Properties" member) and of a document file
// on disk (through the file-properties component "SolidEdge.FileProperties").
//
// A caller creates one object for one piece of work and releases it
// afterwards; releasing it releases every reference it still holds. All calls
// are made on the user-interface thread. No operation shows a message or
// touches LastMessage, except TerminateFProp when saving fails; WriteProp
// notes in the run log what it could not write.
#pragma once

#include "app/Variant.h"
#include "seservices/automation/Automation.h"

#include <QString>

#include <cstdint>

class SEPropcls {
public:
    /// The value of property `PropName` of set `PropSetName` of the open
    /// document `ActDoc` (names used unchanged), or Empty when there are no
    /// property sets, no such set or no such property. Keeps the document's
    /// property sets until the next operation.
    Variant ReadProp(const automation::ObjectPtr& ActDoc, const QString& PropSetName,
                     const QString& PropName);

    /// The value of a property of the open file (set and property names
    /// trimmed), or Empty on any failure and in the closed state.
    Variant ReadFProp(const QString& PropSetName, const QString& PropName);

    /// Writes `PropValue`, converted by the type code `pType` (0 text, 1
    /// number, 3 date, any other yes/no), into the property of the open
    /// document and commits the set. A missing property is added; the result
    /// is then true whatever Solid Edge answered. For an existing property the
    /// result is true when the value was assigned and committed; when Solid
    /// Edge refused with E_FAIL the property is deleted and added again with
    /// the new value (true); any other failure commits the set unchanged and
    /// gives false. A failure while deleting, re-adding or committing in that
    /// recovery is thrown to the caller. A property left unwritten without a
    /// failure thrown (a set that is missing or refuses it, a commit that
    /// fails, a value not assigned) writes "Eigenschaft <set>/<name> nicht
    /// geschrieben: <reason>" into the run log.
    bool WriteProp(const automation::ObjectPtr& ActDoc, const QString& PropSetName,
                   const QString& PropName, const Variant& PropValue, int32_t pType);

    /// Walks every property of every set of the open document and keeps
    /// nothing. Failures are thrown to the caller.
    void ReadAllProps(const automation::ObjectPtr& ActDoc);

    /// Walks every property of every set of the open file and keeps nothing;
    /// every failure is ignored.
    void ReadAllFProps();

    /// Opens the properties of the document file `sDocName`. False without a
    /// message when the file does not exist or the component cannot open it.
    /// Replaces the properties of a file opened before, unsaved; when the
    /// component cannot open the new file, no file stays open.
    bool CreateFProp(const QString& sDocName);

    /// Saves the open file's properties when `bSave` is true, then releases
    /// them. When saving fails (also when no file is open) a message box says
    /// so and the properties stay held.
    void TerminateFProp(bool bSave);

    /// Writes a property of the open file (names trimmed) and commits its set;
    /// adds the property when missing. With `bDel` true and the set name
    /// exactly "Custom" (untrimmed) the property is deleted instead. Every
    /// failure is ignored; the result is always true. `bDel` is not changed.
    bool WriteFProp(const QString& PropSetName, const QString& PropName, const Variant& PropValue,
                    int32_t pType, bool& bDel);

    /// Deletes property `PropName` of set `PropSetName` of the open document,
    /// both names trimmed, in any set; does not commit. Failures are ignored.
    void RemoveCustomProp(const automation::ObjectPtr& ActDoc, const QString& PropName,
                          const QString& PropSetName);

    /// Deletes a user-defined property of the open file and commits the set;
    /// does nothing unless `PropSetName` is exactly "Custom". Failures are
    /// ignored.
    void RemoveFProp(const QString& PropSetName, const QString& PropName);

    /// True while a file's properties are held (after CreateFProp succeeded
    /// and until TerminateFProp succeeded).
    bool FileOpen() const { return static_cast<bool>(objFPropSets_); }

    /// `PropValue` converted by the document-property type code: 0 its text
    /// form (numbers with the user's decimal separator), 1 double, 3 date,
    /// any other Boolean. Throws ConversionError.
    /// The form a write stores, for a caller that compares before writing.
    static Variant ConvertPropValue(const Variant& PropValue, int32_t pType);

private:
    /// Takes the document's property sets and from set `PropSetName` the
    /// property `PropName` into the working references; where a step fails
    /// the reference stays empty. Releases what an earlier operation kept.
    void takeDocProperty(const automation::ObjectPtr& ActDoc, const QString& PropSetName,
                         const QString& PropName);
    void releaseDocRefs();
    void releaseFileRefs();

    // Open document: the property sets and the current property.
    automation::ObjectPtr objPropSets_;
    automation::ObjectPtr objProp_;
    // File on disk: its property sets (held while open), the current set and
    // property (held within one operation).
    automation::ObjectPtr objFPropSets_;
    automation::ObjectPtr objFPropSet_;
    automation::ObjectPtr objFProp_;
};
