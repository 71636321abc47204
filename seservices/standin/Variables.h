// The variable table of a stand-in document ("Variables"): user variables and
// dimensions in one table, in table order.
//
// Behaviour the callers rely on:
// - names are case-sensitive; a name exists once in the table;
// - "Query" lists variables and dimensions whose names match a wildcard
//   pattern ("*" lists every item), in table order;
// - an item's formula is empty, a number ("100"), or the name of another item
//   of the table: then its value is that item's value (a dimension linked with
//   "Edit" follows its variable, "MaterialThickness_" follows the variable its
//   formula names); assigning a value clears the formula;
// - "Count", "Item" by position and the enumerator cover the user variables;
//   "Item" by name finds dimensions as well.
#pragma once

#include "seservices/standin/SessionJson.h"
#include "seservices/standin/StandinObject.h"

namespace standin {

class Variables;

/// What variables and dimensions share: a name in the table, a formula and a value.
class VariableItem : public StandinObject {
public:
    VariableItem(QString className, QString name);

    QString ItemName() const override { return name_; }
    const QString& Name() const { return name_; }
    const QString& Formula() const { return formula_; }
    void SetFormula(const QString& formula) { formula_ = formula; }
    /// The value, following the formula; fails with E_FAIL on a circular formula.
    double Value() const;
    /// Sets the value and clears the formula.
    void SetValue(double value);
    virtual bool IsDimension() const = 0;

    QJsonObject ToJson() const;

protected:
    friend class Variables;
    double value(int depth) const;
    void addSharedMembers(DispId valueId);

    QString name_;
    QString formula_;
    double value_ = 0.0;
    std::weak_ptr<Variables> table_;
};

using VariableItemPtr = std::shared_ptr<VariableItem>;

class Variable : public VariableItem {
public:
    Variable(QString name, int32_t units);
    bool IsDimension() const override { return false; }
    int32_t Units() const { return units_; }

private:
    friend class Variables;
    int32_t units_;
};

class Dimension : public VariableItem {
public:
    Dimension(QString name, QString marker, int32_t kind);
    bool IsDimension() const override { return true; }
    const QString& Marker() const { return marker_; }
    int32_t Kind() const { return kind_; }

private:
    friend class Variables;
    QString marker_;
    int32_t kind_;
};

/// The list a query returns: "Count" (dispatch id 50) and "Item" by position.
class VariableList : public Collection<VariableItem> {
public:
    VariableList();
};

class Variables : public StandinObject {
public:
    Variables();

    const std::vector<VariableItemPtr>& Items() const { return items_; }
    /// The variable or dimension of that name, or null.
    VariableItemPtr Find(const QString& name) const;
    std::vector<VariableItemPtr> Query(const QString& pattern, Qt::CaseSensitivity cs) const;
    /// Adds a user variable; fails with E_FAIL when the name exists.
    std::shared_ptr<Variable> AddVariable(const QString& name, const QString& formula,
                                          int32_t units);
    std::shared_ptr<Dimension> AddDimension(const QString& name, const QString& marker,
                                            int32_t kind, double value);
    /// Gives an item another name; fails with E_FAIL when the name is taken.
    void Rename(VariableItem& item, const QString& name);

    /// The table under "variables" of a document.
    static std::shared_ptr<Variables> FromJson(const JsonNode& document);
    QJsonArray ToJson() const;

private:
    void adopt(const VariableItemPtr& item);
    std::vector<VariableItemPtr> userVariables() const;
    std::vector<VariableItemPtr> items_;
};

} // namespace standin
