// TypedValue: a named member of the stand-in's object model that holds one
// value of a type given by a code: an attribute of an attribute set, a
// property of a property table. Its "Name", "Value" and "Type" are read
// late-bound; an assigned value is converted to the type (Converted, which
// each kind defines for its own type codes) and refused when it does not
// convert.
#pragma once

#include "seservices/standin/StandinObject.h"

namespace standin {

class TypedValue : public StandinObject {
public:
    /// The dispatch ids of the three members.
    struct MemberIds {
        DispId name;
        DispId value;
        DispId type;
    };

    QString ItemName() const override { return name_; }
    const QString& Name() const { return name_; }
    int32_t Type() const { return type_; }
    const Variant& Value() const { return value_; }
    /// Converts to the type and stores; ConversionError when it does not
    /// convert, and the value stays.
    void SetValue(const Variant& value) { value_ = Converted(value); }

protected:
    TypedValue(QString className, QString name, int32_t type, const MemberIds& ids);
    /// `value` converted to the type code Type(); any other code keeps it as given.
    virtual Variant Converted(const Variant& value) const = 0;

private:
    QString name_;
    int32_t type_;
    Variant value_;
};

} // namespace standin
