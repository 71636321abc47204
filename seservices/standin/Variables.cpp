/*
 * Keeps variables and dimensions in one ordered table and works out their values on reading, not
 * on writing. An item whose formula names another item looks it up through a weak pointer to the
 * table, which adopt sets when the item is added; the table in turn owns its items. The late-bound
 * members registered in the constructors end in the same C++ methods that direct callers use.
 * FromJson and ToJson carry the table from and to a session document.
 */
#include "seservices/standin/Variables.h"

#include "seservices/automation/DispIds.h"

namespace standin {

using automation::E_FAIL;
using automation::E_INVALIDARG;
using automation::ToVariant;

namespace {

// Limit on the references followed from one item to the next: a chain of 64 still resolves, a
// longer or circular one fails.
constexpr int kMaxFormulaDepth = 64;

// Reads in the C locale whatever the system locale is: "1.5" is a number, while "1,5" is not and
// is then looked up as a name.
bool formulaNumber(const QString& formula, double& number) {
    bool ok = false;
    number = formula.trimmed().toDouble(&ok); // formulas use the decimal point
    return ok;
}

} // namespace

// --- VariableItem ------------------------------------------------------------------

VariableItem::VariableItem(QString className, QString name)
    : StandinObject(std::move(className)), name_(std::move(name)) {}

// Called from the subclass constructors because the id of "Value" differs between them. A put to
// "Formula" leaves value_ alone, so the stored number remains as a fallback.
void VariableItem::addSharedMembers(DispId valueId) {
    AddProperty(
        QStringLiteral("Value"), valueId, [this](Args&) { return Variant(Value()); },
        [this](Args&, const Variant& value) { SetValue(value.toDouble()); });
    AddProperty(
        QStringLiteral("Formula"), automation::DISPID_UNKNOWN,
        [this](Args&) { return Variant(formula_); },
        [this](Args&, const Variant& value) { formula_ = value.toText(); });
}

double VariableItem::Value() const {
    return value(0);
}

// Resolves in a fixed order: no formula, a number, another item, the stored value. With "Length"
// referring to "Width" and "Width" holding 20, value(0) on "Length" calls value(1) on "Width" and
// returns 20.
double VariableItem::value(int depth) const {
    if (formula_.isEmpty()) {
        return value_;
    }
    double number = 0;
    // Tried before the name lookup, so the formula "100" means the number even if an item is
    // called "100".
    if (formulaNumber(formula_, number)) {
        return number;
    }
    const auto table = table_.lock();
    const VariableItemPtr source = table ? table->Find(formula_.trimmed()) : nullptr;
    // A formula that names no item, names the item itself, or outlives its table falls back to the
    // stored number instead of failing.
    if (!source || source.get() == this) {
        return value_;
    }
    // Checked only when another step is needed, so an item reached at depth 64 that holds a plain
    // number still answers.
    if (depth >= kMaxFormulaDepth) {
        Fail(E_FAIL, QStringLiteral("Zirkelbezug in der Formel von \"%1\"").arg(name_));
    }
    return source->value(depth + 1);
}

// The formula has to go, since value() would prefer it to the new number. A linked item thereby
// loses its link, and the item it followed stays unchanged.
void VariableItem::SetValue(double value) {
    value_ = value;
    formula_.clear();
}

QJsonObject VariableItem::ToJson() const {
    QJsonObject o{{QStringLiteral("name"), name_}};
    // Set first so that a throw from Value() leaves the stored number in place; otherwise the
    // resolved value is written beside the formula.
    double current = value_;
    try {
        current = Value();
    } catch (const automation::AutomationError&) {
        // A circular formula keeps its stored value in the file.
    }
    o.insert(QStringLiteral("value"), current);
    if (!formula_.isEmpty()) {
        o.insert(QStringLiteral("formula"), formula_);
    }
    return o;
}

Variable::Variable(QString name, int32_t units)
    : VariableItem(QStringLiteral("Variable"), std::move(name)), units_(units) {
    AddProperty(QStringLiteral("Name"), automation::DISPID_UNKNOWN,
                [this](Args&) { return Variant(name_); });
    addSharedMembers(seid::Variable::Value);
    AddProperty(QStringLiteral("UnitsType"), seid::Variable::UnitsType,
                [this](Args&) { return Variant(units_); });
    AddProperty(QStringLiteral("Type"), seid::Variable::Type,
                [](Args&) { return Variant(secode::ObjectVariable); });
}

Dimension::Dimension(QString name, QString marker, int32_t kind)
    : VariableItem(QStringLiteral("Dimension"), std::move(name)), marker_(std::move(marker)),
      kind_(kind) {
    AddProperty(QStringLiteral("Name"), automation::DISPID_UNKNOWN,
                [this](Args&) { return Variant(name_); });
    addSharedMembers(seid::Dimension::Value);
    AddProperty(QStringLiteral("Type"), seid::Variable::Type,
                [](Args&) { return Variant(secode::ObjectDimension); });
    AddProperty(QStringLiteral("Kind"), seid::Dimension::Kind,
                [this](Args&) { return Variant(kind_); });
    AddProperty(QStringLiteral("UnitsType"), seid::Variable::UnitsType, [this](Args&) {
        // The units are derived from the kind on each read: the two angular kinds give an angle,
        // every other kind a distance.
        const bool angular = kind_ == secode::DimensionKindAngular ||
                             kind_ == secode::DimensionKindAngularCoordinate;
        return Variant(angular ? secode::UnitsAngle : secode::UnitsDistance);
    });
    AddProperty(
        QStringLiteral("Marker"), seid::Dimension::Marker,
        [this](Args&) { return Variant(marker_); },
        [this](Args&, const Variant& value) { marker_ = value.toText(); });
    AddProperty(
        QStringLiteral("VariableTableName"), seid::Dimension::VariableTableName,
        [this](Args&) { return Variant(name_); },
        [this](Args&, const Variant& value) {
            // Renaming goes through the table because only it can check that the name is free;
            // "Name" itself has no setter.
            const auto table = table_.lock();
            if (!table) {
                Fail(E_FAIL, QStringLiteral("Bemaßung gehört zu keiner Variablentabelle"));
            }
            table->Rename(*this, value.toText());
        });
}

VariableList::VariableList()
    : Collection<VariableItem>(
          QStringLiteral("VariableList"),
          {seid::VariableList::Count, seid::VariableList::Item, 1, Qt::CaseSensitive}) {}

// --- Variables ---------------------------------------------------------------------

Variables::Variables() : StandinObject(QStringLiteral("Variables")) {
    // A number counts user variables only, while a name searches the whole table. With the items
    // D1 (a dimension), A and B, position 1 gives A, position 3 fails, and the name "D1" gives the
    // dimension.
    AddProperty(QStringLiteral("Item"), seid::Variables::Item, [this](Args& args) {
        const Variant& key = Arg(args, 0);
        if (key.isNumber()) {
            const auto variables = userVariables();
            const int32_t position = key.toLong();
            if (position < 1 || position > static_cast<int32_t>(variables.size())) {
                Fail(E_INVALIDARG, QStringLiteral("Position %1 ungültig").arg(position));
            }
            return ToVariant(variables[static_cast<size_t>(position - 1)]);
        }
        const VariableItemPtr item = Find(key.toText());
        if (!item) {
            Fail(E_INVALIDARG, QStringLiteral("Variable \"%1\" nicht gefunden").arg(key.toText()));
        }
        return ToVariant(item);
    });
    AddProperty(QStringLiteral("Count"), automation::DISPID_UNKNOWN,
                [this](Args&) { return Variant(static_cast<int32_t>(userVariables().size())); });
    AddProperty(QStringLiteral("_NewEnum"), seid::NewEnum, [this](Args&) {
        std::vector<Variant> all;
        for (const auto& v : userVariables()) {
            all.push_back(ToVariant(v));
        }
        return Variant(std::move(all));
    });
    AddMethod(QStringLiteral("Query"), seid::Variables::Query, [this](Args& args) {
        // Letter case matters unless the fourth argument is present and true.
        const bool caseFree = HasArg(args, 3) && args[3].toBool();
        // The list is a snapshot: it shares the items with the table, but variables added later do
        // not appear in it.
        auto list = std::make_shared<VariableList>();
        list->items =
            Query(Arg(args, 0).toText(), caseFree ? Qt::CaseInsensitive : Qt::CaseSensitive);
        return ToVariant(list);
    });
    AddMethod(QStringLiteral("Add"), seid::Variables::Add, [this](Args& args) {
        // An empty third argument counts as left out and gives distance units.
        const int32_t units = HasArg(args, 2) ? args[2].toLong() : secode::UnitsDistance;
        return ToVariant(AddVariable(Arg(args, 0).toText(), Arg(args, 1).toText(), units));
    });
    AddMethod(QStringLiteral("Edit"), seid::Variables::Edit, [this](Args& args) {
        const QString name = Arg(args, 0).toText();
        const VariableItemPtr item = Find(name);
        if (!item) {
            Fail(E_INVALIDARG, QStringLiteral("Variable \"%1\" nicht gefunden").arg(name));
        }
        // The formula is stored without being resolved, so a circular reference shows only when
        // the value is next read.
        item->SetFormula(Arg(args, 1).toText());
        return Variant();
    });
}

// The comparison is exact, so "Width" and "width" are two items. adopt and Rename refuse
// duplicates, so at most one item matches.
VariableItemPtr Variables::Find(const QString& name) const {
    for (const VariableItemPtr& item : items_) {
        if (item->Name() == name) {
            return item;
        }
    }
    return nullptr;
}

std::vector<VariableItemPtr> Variables::Query(const QString& pattern,
                                              Qt::CaseSensitivity cs) const {
    std::vector<VariableItemPtr> found;
    for (const VariableItemPtr& item : items_) {
        if (MatchesPattern(item->Name(), pattern, cs)) {
            found.push_back(item);
        }
    }
    return found;
}

// "Count", "Item" by position and the enumerator all draw on this list, which keeps their
// numbering in agreement.
std::vector<VariableItemPtr> Variables::userVariables() const {
    std::vector<VariableItemPtr> variables;
    for (const VariableItemPtr& item : items_) {
        if (!item->IsDimension()) {
            variables.push_back(item);
        }
    }
    return variables;
}

// Both checks come before any change, so a refused item leaves the table as it was.
void Variables::adopt(const VariableItemPtr& item) {
    if (item->Name().isEmpty()) {
        Fail(E_INVALIDARG, QStringLiteral("Variable ohne Namen"));
    }
    if (Find(item->Name())) {
        Fail(E_FAIL, QStringLiteral("Variable \"%1\" gibt es schon").arg(item->Name()));
    }
    // Self needs a table already owned by a shared pointer, so items cannot be added from the
    // constructor of Variables.
    item->table_ = Self<Variables>();
    items_.push_back(item);
}

std::shared_ptr<Variable> Variables::AddVariable(const QString& name, const QString& formula,
                                                 int32_t units) {
    auto variable = std::make_shared<Variable>(name, units);
    variable->formula_ = formula;
    double number = 0;
    // A numeric formula also becomes the stored value: "100" sets both. With a name as formula the
    // stored value stays 0 and reading follows the name.
    if (formulaNumber(formula, number)) {
        variable->value_ = number;
    }
    adopt(variable);
    return variable;
}

std::shared_ptr<Dimension> Variables::AddDimension(const QString& name, const QString& marker,
                                                   int32_t kind, double value) {
    auto dimension = std::make_shared<Dimension>(name, marker, kind);
    dimension->value_ = value;
    adopt(dimension);
    return dimension;
}

void Variables::Rename(VariableItem& item, const QString& name) {
    // Must come before the duplicate check, which would find the item itself. Formulas in other
    // items that use the old name keep their text.
    if (name == item.Name()) {
        return;
    }
    if (name.isEmpty()) {
        Fail(E_INVALIDARG, QStringLiteral("Variable ohne Namen"));
    }
    if (Find(name)) {
        Fail(E_FAIL, QStringLiteral("Variable \"%1\" gibt es schon").arg(name));
    }
    item.name_ = name;
}

std::shared_ptr<Variables> Variables::FromJson(const JsonNode& document) {
    auto table = std::make_shared<Variables>();
    for (const JsonNode& v : document.children("variables")) {
        const QString name = v.requiredText("name");
        // Checked here ahead of adopt, so the problem is reported against the "name" field of the
        // JSON node.
        if (name.isEmpty() || table->Find(name)) {
            v.fail(QStringLiteral("name"), QStringLiteral("leer oder doppelt"));
        }
        VariableItemPtr item;
        if (v.flag("dimension")) {
            item = table->AddDimension(name, v.text("marker"), v.integer("kind", 1),
                                       v.number("value"));
        } else {
            // Added with an empty formula so that the stored value comes from "value" alone; the
            // formula follows below.
            auto variable =
                table->AddVariable(name, QString(), v.integer("units", secode::UnitsDistance));
            variable->value_ = v.number("value");
            item = variable;
        }
        // Assigned as plain text without a lookup, so a formula may name an item that appears
        // later in the document.
        item->formula_ = v.text("formula");
    }
    return table;
}

QJsonArray Variables::ToJson() const {
    QJsonArray array;
    for (const VariableItemPtr& item : items_) {
        QJsonObject o = item->ToJson();
        // The concrete type decides the extra keys, and "dimension" is the flag by which FromJson
        // chooses between the two kinds of item.
        if (const auto* dimension = dynamic_cast<const Dimension*>(item.get())) {
            o.insert(QStringLiteral("dimension"), true);
            o.insert(QStringLiteral("marker"), dimension->Marker());
            o.insert(QStringLiteral("kind"), dimension->Kind());
        } else if (const auto* variable = dynamic_cast<const Variable*>(item.get())) {
            o.insert(QStringLiteral("units"), variable->Units());
        }
        array.append(o);
    }
    return array;
}

} // namespace standin
