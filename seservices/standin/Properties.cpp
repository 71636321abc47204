/*
 * Holds named, typed values in property sets, offers them to automation callers by member name and
 * dispatch id, and converts them to and from JSON. A set owns its properties through shared
 * pointers, while a property points back with a weak one, and that link decides whether it can
 * still be changed. Values enter through an automation call or through JSON loading, and both
 * paths check their kind before storing them. The code relies on Fail and fail not returning,
 * since the statements after them assume the check has passed.
 */
#include "seservices/standin/Properties.h"

#include "seservices/automation/DispIds.h"

namespace standin {

using automation::E_FAIL;
using automation::ToVariant;

// Integer, Long and Double share kind 1, so a property holding the integer 5 accepts 2.5 later,
// whereas the text "2.5" is kind 0 and is refused.
int PropertyValueKind(const Variant& value) {
    switch (value.type()) {
    case Variant::Type::String:
        return 0;
    case Variant::Type::Integer:
    case Variant::Type::Long:
    case Variant::Type::Double:
        return 1;
    case Variant::Type::Date:
        return 2;
    case Variant::Type::Boolean:
        return 3;
    default:
        return -1;
    }
}

namespace {

// The owner is passed in only so that the failure is raised on the object the caller was using, a
// property or a set.
void requireStorable(const StandinObject& owner, const Variant& value) {
    if (PropertyValueKind(value) < 0) {
        owner.Fail(automation::DISP_E_TYPEMISMATCH,
                   QStringLiteral("Eigenschaftswert muss Text, Zahl, Datum oder Ja/Nein sein"));
    }
}

} // namespace

// --- Property ------------------------------------------------------------------

Property::Property(QString name, Variant value, int32_t id)
    : StandinObject(QStringLiteral("Property")), name_(std::move(name)), value_(std::move(value)),
      id_(id) {
    AddProperty(QStringLiteral("Name"), seid::Property::Name,
                [this](Args&) { return Variant(name_); });
    AddProperty(
        QStringLiteral("Value"), seid::Property::Value, [this](Args&) { return value_; },
        [this](Args&, const Variant& value) { SetValue(value); });
    AddProperty(QStringLiteral("TypeName"), seid::Property::TypeName,
                [this](Args&) { return Variant(KindName()); });
    AddMethod(QStringLiteral("Delete"), seid::Property::Delete, [this](Args&) {
        Delete();
        return Variant();
    });
}

// The new value is stored only after the checks, so a refused assignment leaves the old one in
// place.
void Property::SetValue(const Variant& value) {
    // An expired link means that the property was deleted or that its set no longer exists; a
    // caller may still hold the object in either case.
    if (set_.expired()) {
        Fail(E_FAIL, QStringLiteral("Eigenschaft \"%1\" wurde gelöscht").arg(name_));
    }
    // Runs before the kinds are compared, so an unsupported value gives DISP_E_TYPEMISMATCH and
    // not the E_FAIL of a kind change.
    requireStorable(*this, value);
    if (PropertyValueKind(value) != PropertyValueKind(value_)) {
        Fail(E_FAIL, QStringLiteral("Eigenschaft \"%1\" ist vom Typ %2").arg(name_, KindName()));
    }
    value_ = value;
}

void Property::Delete() {
    // The locked pointer keeps the set alive until the removal is finished.
    const auto set = set_.lock();
    if (!set) {
        Fail(E_FAIL, QStringLiteral("Eigenschaft \"%1\" wurde gelöscht").arg(name_));
    }
    if (!set->Editable()) {
        Fail(E_FAIL, QStringLiteral("Eigenschaften von \"%1\" können nicht gelöscht werden")
                         .arg(set->Name()));
    }
    set->Remove(Self<Property>());
    // Cutting the link makes later SetValue and Delete calls on a still referenced object fail,
    // while its name and value stay readable.
    set_.reset();
}

QString Property::KindName() const {
    switch (PropertyValueKind(value_)) {
    case 0:
        return QStringLiteral("Text");
    case 1:
        return QStringLiteral("Zahl");
    case 2:
        return QStringLiteral("Datum");
    case 3:
        return QStringLiteral("Ja/Nein");
    default:
        return QStringLiteral("leer");
    }
}

// --- PropertySet -----------------------------------------------------------------

PropertySet::PropertySet(QString name)
    : Collection<Property>(QStringLiteral("PropertySet"),
                           {seid::PropertySet::Count, seid::PropertySet::Item, 1}),
      name_(std::move(name)) {
    AddProperty(QStringLiteral("Name"), seid::PropertySet::Name,
                [this](Args&) { return Variant(name_); });
    AddMethod(QStringLiteral("Add"), seid::PropertySet::Add, [this](Args& args) {
        return ToVariant(AddNew(Arg(args, 0).toText(), Arg(args, 1)));
    });
    AddMethod(QStringLiteral("Save"), seid::PropertySet::Save, [this](Args&) {
        Commit();
        return Variant();
    });
}

// Depends on the name alone, so a set loaded from JSON as "custom" is editable too.
bool PropertySet::Editable() const {
    return name_.compare(QLatin1String("Custom"), Qt::CaseInsensitive) == 0;
}

PropertyPtr PropertySet::AddNew(const QString& name, const Variant& value) {
    if (!Editable()) {
        Fail(E_FAIL, QStringLiteral("\"%1\" nimmt keine neuen Eigenschaften an").arg(name_));
    }
    if (name.isEmpty()) {
        Fail(automation::E_INVALIDARG, QStringLiteral("Eigenschaft ohne Namen"));
    }
    if (Find(name)) {
        Fail(E_FAIL, QStringLiteral("Eigenschaft \"%1\" gibt es schon").arg(name));
    }
    requireStorable(*this, value);
    // The id is drawn after the checks, so a refused call uses none up. Ids start at 2 and are not
    // reused: after adding 2 and 3 and deleting 3, the next property gets 4.
    auto property = std::make_shared<Property>(name, value, nextId_++);
    property->set_ = Self<PropertySet>();
    items.push_back(property);
    return property;
}

// Fills the list directly and not through AddNew, because sets other than "Custom" must also be
// able to load properties.
std::shared_ptr<PropertySet> PropertySet::FromJson(const JsonNode& node) {
    auto set = std::make_shared<PropertySet>(node.requiredText("name"));
    for (const JsonNode& p : node.children("properties")) {
        const QString name = p.requiredText("name");
        if (name.isEmpty() || set->Find(name)) {
            p.fail(QStringLiteral("name"), QStringLiteral("leer oder doppelt"));
        }
        const Variant value = p.value();
        if (PropertyValueKind(value) < 0) {
            p.fail(QStringLiteral("value"), QStringLiteral("fehlt"));
        }
        auto property = std::make_shared<Property>(name, value, set->nextId_++);
        // Without this link SetValue would treat the loaded property as deleted.
        property->set_ = set;
        set->items.push_back(property);
    }
    return set;
}

// Ids and the commit count are not written. Loading numbers the properties afresh in list order,
// so ids 2 and 4 come back as 2 and 3.
QJsonObject PropertySet::ToJson() const {
    QJsonArray properties;
    for (const PropertyPtr& p : items) {
        QJsonObject o{{QStringLiteral("name"), p->Name()}};
        WriteValue(o, p->Value());
        properties.append(o);
    }
    return QJsonObject{{QStringLiteral("name"), name_}, {QStringLiteral("properties"), properties}};
}

// --- PropertySets ----------------------------------------------------------------

PropertySets::PropertySets()
    : Collection<PropertySet>(QStringLiteral("PropertySets"),
                              {seid::PropertySets::Count, seid::PropertySets::Item, 1}) {}

std::shared_ptr<PropertySets> PropertySets::Standard() {
    auto sets = std::make_shared<PropertySets>();
    for (const char* name :
         {"SummaryInformation", "DocumentSummaryInformation", "ExtendedSummaryInformation",
          "ProjectInformation", "MechanicalModeling", "Custom"}) {
        sets->items.push_back(std::make_shared<PropertySet>(QString::fromLatin1(name)));
    }
    return sets;
}

// The standard sets stand in only when the key is absent; a list that is present is taken as it
// is, with no standard set added to it.
std::shared_ptr<PropertySets> PropertySets::FromJson(const JsonNode& document) {
    if (!document.has("properties")) {
        return Standard();
    }
    auto sets = std::make_shared<PropertySets>();
    for (const JsonNode& s : document.children("properties")) {
        auto set = PropertySet::FromJson(s);
        if (sets->Find(set->Name())) {
            s.fail(QStringLiteral("name"), QStringLiteral("doppelt"));
        }
        sets->items.push_back(set);
    }
    return sets;
}

QJsonArray PropertySets::ToJson() const {
    QJsonArray array;
    for (const PropertySetPtr& set : items) {
        array.append(set->ToJson());
    }
    return array;
}

} // namespace standin
