// SEPropTablecls: reads and writes one property of one property table of a
// Solid Edge part document (the document's "PropertyTableDefinitions"),
// creating the table and the property when a write finds them missing. The
// system uses the table "Blechwerte" of sheet-metal parts.
//
// A caller creates one object for one piece of work and releases it
// afterwards. The value fields keep the last values read; the references to
// Solid Edge live only within one operation. No operation shows a message or
// touches LastMessage. User-interface thread only.
#pragma once

#include "app/Variant.h"
#include "seservices/automation/Automation.h"

#include <QString>

#include <cstdint>

class SEPropTablecls {
public:
    /// Text value of the last read of a text property (or of a property of an
    /// unknown type); empty until then.
    const QString& StringValue() const { return StringValue_; }
    /// Value of the last read of a property of type 1; 0 until then.
    double DoubleValue() const { return DoubleValue_; }
    /// Value of the last read of a property of type 3; 0 until then.
    int16_t IntegerValue() const { return IntegerValue_; }
    /// Value of the last read, whatever its type, as it was read into its
    /// field (a double, a 16-bit integer or a text); Empty until then. A
    /// caller that does not know the property's stored type reads this: the
    /// text field may still hold the text of an earlier read.
    const Variant& Value() const { return Value_; }

    /// Writes `vPropValue` into property `sPropName` of table `sTableName`,
    /// converted by `PropType` (1 double, 2 text, 3 16-bit integer; any other
    /// code assigns nothing). Names are compared exactly, untrimmed; a missing
    /// table or property is added (the property with type `PropType`). An
    /// existing property keeps its stored type. True when written (or the code
    /// assigns nothing); false on any failure, which may leave an added table
    /// or property behind.
    bool WriteProp(const automation::ObjectPtr& ActPart, const QString& sTableName,
                   const QString& sPropName, int32_t PropType, const Variant& vPropValue);

    /// Reads property `sPropName` of the first table whose trimmed name equals
    /// `sTableName` (letter case counts) into the value field of its type.
    /// True when found and read; false otherwise, leaving all fields (and
    /// Value) as they were.
    bool ReadProp(const automation::ObjectPtr& ActPart, const QString& sTableName,
                  const QString& sPropName);

private:
    automation::ObjectPtr objTableDef_;
    automation::ObjectPtr objTableProp_;
    QString StringValue_;
    double DoubleValue_ = 0;
    int16_t IntegerValue_ = 0;
    Variant Value_;
};
