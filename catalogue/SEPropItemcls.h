// SEPropItemcls: one document-property definition of the catalogue
// (a row of SOLIDEDGE_EIGENSCHAFTEN) and, once a record has been chosen, the
// value that record holds for it. A plain data holder; the loaders fill it,
// the property writer reads it.
#pragma once

#include "app/Variant.h"

#include <QString>

#include <cstdint>

class SEPropItemcls {
public:
    /// True once a value was taken from the chosen record; the property is
    /// then written, otherwise removed from the document.
    bool HasVal = false;
    /// The chosen record's value exactly as the database delivered it.
    Variant PropVal;
    /// Optional reference given to Add; not read by the program.
    ObjectRef Präfix;
    /// Type code for writing: 0 text, 1 number, 3 date, any other yes/no.
    int32_t SEPropType = 0;
    bool IsRead = false;
    bool IsAkt = false;
    bool IsFeb = false;
    QString PropKey;
    /// Property set that holds the property, e.g. "Custom".
    QString SetName;
    /// Name of the property and of the STELVARN column holding its value.
    QString PropName;
};
