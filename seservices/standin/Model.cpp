/*
 * Builds the geometry side of a part as automation objects: models hold features, features hold
 * profiles, and profiles hold 2D elements and the relations that fix them. Features and elements
 * also carry attribute sets, through their common base AttributeOwner. Nothing is calculated from
 * geometry: volume, area and centre of gravity come from the session data, and recomputing a model
 * or ending a profile only raises a counter. FromJson builds the tree and ToJson writes it back
 * with the counters, so the JSON also shows that such calls were made.
 */
#include "seservices/standin/Model.h"

#include "seservices/automation/DispIds.h"

namespace standin {

using automation::E_FAIL;
using automation::E_INVALIDARG;
using automation::ToVariant;

namespace {

Variant doubles(const std::vector<double>& values) {
    std::vector<Variant> items;
    for (double v : values) {
        items.emplace_back(v);
    }
    return Variant(std::move(items));
}

/// Writes `value` into the by-reference slot `index` when the caller passed it.
void fill(Args& args, size_t index, const Variant& value) {
    if (args.size() > index) {
        args[index] = value;
    }
}

} // namespace

// --- Attributes --------------------------------------------------------------------

Attribute::Attribute(QString name, int32_t type)
    : TypedValue(QStringLiteral("Attribute"), std::move(name), type,
                 {1, seid::Attribute::Value, seid::Attribute::Type}) {}

// The type code fixes the form in which a value is kept: an AttributeDouble given the whole number
// 3 holds 3.0, and a code not listed here keeps the value as it came.
Variant Attribute::Converted(const Variant& value) const {
    switch (Type()) {
    case secode::AttributeLong:
        return value.toLong();
    case secode::AttributeDouble:
        return value.toDouble();
    case secode::AttributeText:
        return value.toText();
    case secode::AttributeBoolean:
        return value.toBool();
    default:
        return value;
    }
}

AttributeSet::AttributeSet(QString name)
    : Collection<Attribute>(QStringLiteral("AttributeSet"),
                            {seid::AttributeSet::Count, seid::AttributeSet::Item, 1}),
      name_(std::move(name)) {
    AddProperty(QStringLiteral("SetName"), automation::DISPID_UNKNOWN,
                [this](Args&) { return Variant(name_); });
    AddMethod(QStringLiteral("Add"), automation::DISPID_UNKNOWN, [this](Args& args) {
        return ToVariant(AddNew(Arg(args, 0).toText(), Arg(args, 1).toLong()));
    });
}

// Names must be non-empty and new within this set. The type is not checked: a code that Converted
// does not list is accepted, and its values stay unconverted.
AttributePtr AttributeSet::AddNew(const QString& name, int32_t type) {
    if (name.isEmpty() || Find(name)) {
        Fail(E_FAIL, QStringLiteral("Attribut \"%1\" leer oder doppelt").arg(name));
    }
    auto attribute = std::make_shared<Attribute>(name, type);
    items.push_back(attribute);
    return attribute;
}

std::shared_ptr<AttributeSet> AttributeSet::FromJson(const JsonNode& node) {
    auto set = std::make_shared<AttributeSet>(node.requiredText("name"));
    for (const JsonNode& a : node.children("attributes")) {
        const QString name = a.requiredText("name");
        // AddNew would refuse the same names, but with an automation error; checking first lets
        // the failure name the JSON field.
        if (name.isEmpty() || set->Find(name)) {
            a.fail(QStringLiteral("name"), QStringLiteral("leer oder doppelt"));
        }
        auto attribute = set->AddNew(name, a.integer("type", secode::AttributeText));
        const Variant value = a.value("value", "valueType");
        // The value goes through SetValue so that it takes the form the attribute's type asks for.
        // A value that does not convert is turned into a failure at the node's "value".
        try {
            attribute->SetValue(value);
        } catch (const ConversionError&) {
            a.fail(QStringLiteral("value"), QStringLiteral("passt nicht zum Typ"));
        }
    }
    return set;
}

QJsonObject AttributeSet::ToJson() const {
    QJsonArray attributes;
    for (const AttributePtr& a : items) {
        QJsonObject o{{QStringLiteral("name"), a->Name()}, {QStringLiteral("type"), a->Type()}};
        // For the four listed types the type code alone tells how to read the value back, so it is
        // written plainly. Other codes go through WriteValue, which is also given the key
        // "valueType" that FromJson reads.
        switch (a->Type()) {
        case secode::AttributeLong:
            o.insert(QStringLiteral("value"), a->Value().toLong());
            break;
        case secode::AttributeDouble:
            o.insert(QStringLiteral("value"), a->Value().toDouble());
            break;
        case secode::AttributeText:
            o.insert(QStringLiteral("value"), a->Value().toText());
            break;
        case secode::AttributeBoolean:
            o.insert(QStringLiteral("value"), a->Value().toBool());
            break;
        default:
            WriteValue(o, a->Value(), "value", "valueType");
            break;
        }
        attributes.append(o);
    }
    return QJsonObject{{QStringLiteral("name"), name_}, {QStringLiteral("attributes"), attributes}};
}

AttributeSets::AttributeSets()
    : Collection<AttributeSet>(QStringLiteral("AttributeSets"),
                               {automation::DISPID_UNKNOWN, seid::AttributeSets::Item, 1}) {
    AddMethod(QStringLiteral("Add"), automation::DISPID_UNKNOWN,
              [this](Args& args) { return ToVariant(AddNew(Arg(args, 0).toText())); });
}

// Set names are unique within one owner, and a new set starts without attributes.
AttributeSetPtr AttributeSets::AddNew(const QString& name) {
    if (name.isEmpty() || Find(name)) {
        Fail(E_FAIL, QStringLiteral("Attributsatz \"%1\" leer oder doppelt").arg(name));
    }
    auto set = std::make_shared<AttributeSet>(name);
    items.push_back(set);
    return set;
}

AttributeOwner::AttributeOwner(QString className)
    : StandinObject(std::move(className)), sets_(std::make_shared<AttributeSets>()) {
    AddProperty(QStringLiteral("AttributeSets"), seid::Feature::AttributeSets,
                [this](Args& args) { return Collect(sets_, args); });
    // Lets a client ask first: a missing set gives false here instead of a failure.
    AddMethod(
        QStringLiteral("IsAttributeSetPresent"), seid::Feature::IsAttributeSetPresent,
        [this](Args& args) { return Variant(sets_->Find(Arg(args, 0).toText()) != nullptr); });
}

// The sets are pushed as read, since AddNew would create empty ones; the duplicate check of AddNew
// is therefore made here.
void AttributeOwner::readSets(const JsonNode& node) {
    for (const JsonNode& s : node.children("attributeSets")) {
        auto set = AttributeSet::FromJson(s);
        if (sets_->Find(set->Name())) {
            s.fail(QStringLiteral("name"), QStringLiteral("doppelt"));
        }
        sets_->items.push_back(set);
    }
}

void AttributeOwner::writeSets(QJsonObject& object) const {
    // An owner without sets gets no "attributeSets" key at all, which keeps plain features and
    // elements short in the file.
    if (sets_->items.empty()) {
        return;
    }
    QJsonArray sets;
    for (const AttributeSetPtr& s : sets_->items) {
        sets.append(s->ToJson());
    }
    object.insert(QStringLiteral("attributeSets"), sets);
}

// --- Profiles ----------------------------------------------------------------------

Element2d::Element2d(QString name)
    : AttributeOwner(QStringLiteral("Element2d")), name_(std::move(name)) {
    AddProperty(QStringLiteral("Name"), automation::DISPID_UNKNOWN,
                [this](Args&) { return Variant(name_); });
    AddMethod(QStringLiteral("Place"), seid::Element2d::Place, [this](Args& args) {
        x_ = Arg(args, 0).toDouble();
        y_ = Arg(args, 1).toDouble();
        return Variant();
    });
    AddProperty(
        QStringLiteral("Length"), seid::Element2d::Length,
        [this](Args&) { return Variant(length_); },
        [this](Args&, const Variant& value) {
            // The new length is checked before it is stored, so a refused put leaves the old one.
            // Zero is allowed; -0.5 fails with E_INVALIDARG.
            const double length = value.toDouble();
            if (length < 0.0) {
                Fail(E_INVALIDARG, QStringLiteral("Länge darf nicht negativ sein"));
            }
            length_ = length;
        });
}

std::shared_ptr<Element2d> Element2d::FromJson(const JsonNode& node) {
    auto element = std::make_shared<Element2d>(node.requiredText("name"));
    element->construction_ = node.flag("construction");
    const std::vector<double> start = node.numbers("start", 2);
    if (!start.empty()) {
        element->x_ = start[0];
        element->y_ = start[1];
    }
    element->length_ = node.number("length");
    element->readSets(node);
    return element;
}

QJsonObject Element2d::ToJson() const {
    QJsonObject o{{QStringLiteral("name"), name_},
                  {QStringLiteral("construction"), construction_},
                  {QStringLiteral("start"), ToJsonArray({x_, y_})},
                  {QStringLiteral("length"), length_}};
    writeSets(o);
    return o;
}

// The element is held weakly, so the relation does not keep it alive; once the element is gone,
// the Element member gives a null object.
Relation2d::Relation2d(QString type, const Element2dPtr& element)
    : StandinObject(QStringLiteral("Relation2d")), type_(std::move(type)), element_(element) {
    AddProperty(QStringLiteral("Type"), automation::DISPID_UNKNOWN,
                [this](Args&) { return Variant(type_); });
    AddProperty(QStringLiteral("Element"), automation::DISPID_UNKNOWN,
                [this](Args&) { return ToVariant(element_.lock()); });
}

Relations2d::Relations2d(std::weak_ptr<Collection<Element2d>> elements)
    : Collection<Relation2d>(QStringLiteral("Relations2d"), Shape{}),
      elements_(std::move(elements)) {
    AddMethod(QStringLiteral("AddFix"), automation::DISPID_UNKNOWN,
              [this](Args& args) { return ToVariant(AddFix(Arg(args, 0))); });
}

// Accepts only an element that this profile itself holds, compared by object and not by name, so
// an equally named element of another profile fails. A value that is no Element2d, or an element
// list that is already gone, ends in the same E_INVALIDARG, because inProfile then stays false.
Relation2dPtr Relations2d::AddFix(const Variant& element) {
    const auto target = std::dynamic_pointer_cast<Element2d>(automation::AsObject(element));
    const auto elements = elements_.lock();
    bool inProfile = false;
    if (target && elements) {
        for (const Element2dPtr& e : elements->items) {
            inProfile = inProfile || e == target;
        }
    }
    if (!inProfile) {
        Fail(E_INVALIDARG, QStringLiteral("Kein Element dieses Profils"));
    }
    auto relation = std::make_shared<Relation2d>(QStringLiteral("Fix"), target);
    items.push_back(relation);
    return relation;
}

// relations_ is built from elements_, so elements_ must stay declared before it in the class:
// members are initialised in declaration order, not in the order written here.
Profile::Profile(QString name)
    : StandinObject(QStringLiteral("Profile")), name_(std::move(name)),
      elements_(std::make_shared<Collection<Element2d>>(
          QStringLiteral("Elements2d"), Collection<Element2d>::Shape{seid::Elements2d::Count})),
      relations_(std::make_shared<Relations2d>(elements_)) {
    AddProperty(QStringLiteral("Name"), automation::DISPID_UNKNOWN,
                [this](Args&) { return Variant(name_); });
    AddProperty(QStringLiteral("Elements2d"), seid::Profile::Elements2d,
                [this](Args& args) { return Collect(elements_, args); });
    AddProperty(QStringLiteral("Relations2d"), seid::Profile::Relations2d,
                [this](Args& args) { return Collect(relations_, args); });
    AddMethod(QStringLiteral("End"), seid::Profile::End, [this](Args& args) {
        // The argument is converted only to reject a value that does not fit; its content has no
        // effect. The conversion comes first, so a rejected call does not count as a completion.
        Arg(args, 0).toLong();
        ++completions_;
        return Variant(int32_t(0));
    });
    AddMethod(QStringLiteral("IsConstructionElement"), seid::Profile::IsConstructionElement,
              [this](Args& args) {
                  // The order of the tests matters: the cast gives null for a value that is not an
                  // Element2d, and only a non-null element may be asked for its construction flag.
                  // An element of another profile gives false, not an error.
                  const auto element =
                      std::dynamic_pointer_cast<Element2d>(automation::AsObject(Arg(args, 0)));
                  return Variant(element && Contains(element.get()) && element->Construction());
              });
}

// Compares addresses, so a null or foreign object is simply not found.
bool Profile::Contains(const StandinObject* object) const {
    for (const Element2dPtr& e : elements_->items) {
        if (e.get() == object) {
            return true;
        }
    }
    return false;
}

std::shared_ptr<Profile> Profile::FromJson(const JsonNode& node) {
    auto profile = std::make_shared<Profile>(node.text("name"));
    // Elements are read before relations, because a relation names its element and is resolved
    // against the finished list. Element names must be unique for the same reason: a repeated name
    // would make that lookup ambiguous.
    for (const JsonNode& e : node.children("elements")) {
        auto element = Element2d::FromJson(e);
        if (profile->elements_->Find(element->Name())) {
            e.fail(QStringLiteral("name"), QStringLiteral("doppelt"));
        }
        profile->elements_->items.push_back(element);
    }
    for (const JsonNode& r : node.children("relations")) {
        const QString elementName = r.requiredText("element");
        const Element2dPtr element = profile->elements_->Find(elementName);
        if (!element) {
            r.fail(QStringLiteral("element"),
                   QStringLiteral("kein Element \"%1\" im Profil").arg(elementName));
        }
        profile->relations_->items.push_back(
            std::make_shared<Relation2d>(r.text("type", QStringLiteral("Fix")), element));
    }
    profile->completions_ = node.integer("completions");
    return profile;
}

QJsonObject Profile::ToJson() const {
    QJsonArray elements;
    for (const Element2dPtr& e : elements_->items) {
        elements.append(e->ToJson());
    }
    QJsonArray relations;
    for (const Relation2dPtr& r : relations_->items) {
        // The element may be gone by now; the relation is then written with an empty name.
        const Element2dPtr element = r->Element();
        relations.append(
            QJsonObject{{QStringLiteral("type"), r->Type()},
                        {QStringLiteral("element"), element ? element->Name() : QString()}});
    }
    QJsonObject o{{QStringLiteral("name"), name_}, {QStringLiteral("elements"), elements}};
    // Relations and completions are left out when there are none, so an untouched profile shows
    // only its name and elements.
    if (!relations.isEmpty()) {
        o.insert(QStringLiteral("relations"), relations);
    }
    if (completions_ != 0) {
        o.insert(QStringLiteral("completions"), completions_);
    }
    return o;
}

// --- Features ----------------------------------------------------------------------

Feature::Feature(QString name)
    : AttributeOwner(QStringLiteral("Feature")), name_(std::move(name)),
      status_(secode::FeatureStatusOk) {
    AddProperty(QStringLiteral("Name"), automation::DISPID_UNKNOWN,
                [this](Args&) { return Variant(name_); });
    AddProperty(QStringLiteral("Status"), automation::DISPID_UNKNOWN,
                [this](Args&) { return Variant(status_); });
    // Returns its results through the arguments: the count in the first, the profiles in the
    // second if there is one. An array passed in is grown when too short but not cut when too
    // long. With 2 profiles, an array of 1 comes back with 2 entries, and an array of 5 comes back
    // with 5, of which the last 3 are as the caller left them.
    AddMethod(QStringLiteral("GetProfiles"), seid::Feature::GetProfiles, [this](Args& args) {
        const auto count = static_cast<int32_t>(profiles_.size());
        fill(args, 0, count);
        if (args.size() > 1) {
            std::vector<Variant> slots;
            if (args[1].isArray()) {
                slots = args[1].array();
            }
            if (slots.size() < profiles_.size()) {
                slots.resize(profiles_.size());
            }
            for (size_t i = 0; i < profiles_.size(); ++i) {
                slots[i] = ToVariant(profiles_[i]);
            }
            args[1] = Variant(std::move(slots));
        }
        return Variant();
    });
}

std::shared_ptr<Feature> Feature::FromJson(const JsonNode& node) {
    auto feature = std::make_shared<Feature>(node.requiredText("name"));
    feature->status_ = node.integer("status", secode::FeatureStatusOk);
    feature->readSets(node);
    for (const JsonNode& p : node.children("profiles")) {
        feature->profiles_.push_back(Profile::FromJson(p));
    }
    return feature;
}

QJsonObject Feature::ToJson() const {
    QJsonObject o{{QStringLiteral("name"), name_}, {QStringLiteral("status"), status_}};
    writeSets(o);
    if (!profiles_.empty()) {
        QJsonArray profiles;
        for (const ProfilePtr& p : profiles_) {
            profiles.append(p->ToJson());
        }
        o.insert(QStringLiteral("profiles"), profiles);
    }
    return o;
}

// --- Models ------------------------------------------------------------------------

Model::Model(QString name)
    : StandinObject(QStringLiteral("Model")), name_(std::move(name)),
      features_(std::make_shared<Collection<Feature>>(QStringLiteral("Features"),
                                                      Collection<Feature>::Shape{})) {
    AddProperty(QStringLiteral("Name"), automation::DISPID_UNKNOWN,
                [this](Args&) { return Variant(name_); });
    AddProperty(QStringLiteral("Features"), automation::DISPID_UNKNOWN,
                [this](Args& args) { return Collect(features_, args); });
    // Only counts the call; volume, area and features stay as they are.
    AddMethod(QStringLiteral("Recompute"), automation::DISPID_UNKNOWN, [this](Args&) {
        ++recomputes_;
        return Variant();
    });
    AddMethod(QStringLiteral("ComputePhysicalProperties"), automation::DISPID_UNKNOWN,
              [this](Args& args) { return computePhysicalProperties(args); });
    AddMethod(QStringLiteral("GetPhysicalProperties"), automation::DISPID_UNKNOWN,
              [this](Args& args) { return getPhysicalProperties(args); });
}

namespace {
// The two calls with 13 fields have nine results plus four fields of their own; the user variant
// takes the nine results alone.
constexpr size_t kPhysicalFields = 13;
constexpr size_t kUserPhysicalFields = 9;
} // namespace

// Takes density and accuracy from the first two arguments and writes the rest. Both are converted
// and the density is checked before a member changes, so a refused call leaves the model as it
// was. With density 7850 and accuracy 0.99, arguments 2 to 10 get the results, 11 gets 0.99 back
// and 12 gets 0; getPhysicalProperties then reports 7850 and 0.99.
Variant Model::computePhysicalProperties(Args& args) {
    if (args.size() < kPhysicalFields) {
        Fail(automation::DISP_E_BADPARAMCOUNT,
             QStringLiteral("ComputePhysicalProperties erwartet 13 Argumente"));
    }
    const double density = args[0].toDouble();
    const double accuracy = args[1].toDouble();
    if (density < 0.0) {
        Fail(E_INVALIDARG, QStringLiteral("Dichte darf nicht negativ sein"));
    }
    density_ = density;
    accuracy_ = accuracy;
    computed_ = true;
    // Fields 3 to 13: volume, area, mass, six arrays, accuracy achieved, status.
    fillResults(args, 2);
    args[11] = accuracy_;
    args[12] = int32_t(0);
    return Variant();
}

// The layout differs from that of the calculation: three fields come before the results, so these
// run from 3 to 11. A call before any calculation does not fail; it hands out the values the model
// holds so far.
Variant Model::getPhysicalProperties(Args& args) {
    if (args.size() < kPhysicalFields) {
        Fail(automation::DISP_E_BADPARAMCOUNT,
             QStringLiteral("GetPhysicalProperties erwartet 13 Argumente"));
    }
    // Status first: 0 once a calculation ran, 1 before.
    args[0] = int32_t(computed_ ? 0 : 1);
    args[1] = density_;
    args[2] = accuracy_;
    fillResults(args, 3);
    args[12] = accuracy_;
    return Variant();
}

// Not registered by the constructor, so it is reached from C++ rather than by a client's call on
// the model. The results start at 0 here and fillResults writes 0 to 8, hence the nine arguments.
void Model::FillUserPhysicalProperties(Args& args) const {
    if (args.size() < kUserPhysicalFields) {
        Fail(automation::DISP_E_BADPARAMCOUNT,
             QStringLiteral("GetUserPhysicalProperties erwartet 9 Argumente"));
    }
    fillResults(args, 0);
}

// Writes nine entries, from first to first + 8, without checking the length; the callers must do
// so beforehand. With first = 3 the last one is 11. No separate centre of volume is kept, so both
// centres get the same point, and the four moment arrays are zeros of lengths 6, 3, 9 and 3.
void Model::fillResults(Args& args, size_t first) const {
    args[first] = volume_;
    args[first + 1] = area_;
    args[first + 2] = Mass();
    // Centre of gravity and of volume, then the moment arrays.
    args[first + 3] = doubles(centerOfGravity_);
    args[first + 4] = doubles(centerOfGravity_);
    args[first + 5] = doubles(std::vector<double>(6, 0.0));
    args[first + 6] = doubles(std::vector<double>(3, 0.0));
    args[first + 7] = doubles(std::vector<double>(9, 0.0));
    args[first + 8] = doubles(std::vector<double>(3, 0.0));
}

std::shared_ptr<Model> Model::FromJson(const JsonNode& node) {
    auto model = std::make_shared<Model>(node.text("name", QStringLiteral("Modell")));
    model->volume_ = node.number("volume");
    model->area_ = node.number("area");
    model->density_ = node.number("density");
    model->accuracy_ = node.number("accuracy");
    model->computed_ = node.flag("computed");
    model->recomputes_ = node.integer("recomputes");
    // Holds the density to the same bound as computePhysicalProperties. The check covers three
    // fields at once, so the failure is reported for the node as a whole, with an empty field
    // name.
    if (model->volume_ < 0.0 || model->area_ < 0.0 || model->density_ < 0.0) {
        node.fail(QString(),
                  QStringLiteral("Volumen, Fläche und Dichte dürfen nicht negativ sein"));
    }
    const std::vector<double> cog = node.numbers("centerOfGravity", 3);
    // Without a centre in the file the member keeps its default.
    if (!cog.empty()) {
        model->centerOfGravity_ = cog;
    }
    for (const JsonNode& f : node.children("features")) {
        model->features_->items.push_back(Feature::FromJson(f));
    }
    return model;
}

QJsonObject Model::ToJson() const {
    QJsonArray features;
    for (const FeaturePtr& f : features_->items) {
        features.append(f->ToJson());
    }
    QJsonObject o{{QStringLiteral("name"), name_},
                  {QStringLiteral("volume"), volume_},
                  {QStringLiteral("area"), area_},
                  {QStringLiteral("density"), density_},
                  {QStringLiteral("centerOfGravity"), ToJsonArray(centerOfGravity_)},
                  {QStringLiteral("features"), features}};
    // An accuracy of 0, a false flag and a zero counter are left out, so these keys appear only
    // when they say something.
    if (accuracy_ != 0.0) {
        o.insert(QStringLiteral("accuracy"), accuracy_);
    }
    if (computed_) {
        o.insert(QStringLiteral("computed"), true);
    }
    if (recomputes_ != 0) {
        o.insert(QStringLiteral("recomputes"), recomputes_);
    }
    return o;
}

Models::Models() : Collection<Model>(QStringLiteral("Models"), Shape{}) {}

// Takes the document's node, not the list itself, and reads its "models" entry. ToJson gives just
// the array, so its caller has to put it back under that key.
std::shared_ptr<Models> Models::FromJson(const JsonNode& document) {
    auto models = std::make_shared<Models>();
    for (const JsonNode& m : document.children("models")) {
        models->items.push_back(Model::FromJson(m));
    }
    return models;
}

QJsonArray Models::ToJson() const {
    QJsonArray array;
    for (const ModelPtr& m : items) {
        array.append(m->ToJson());
    }
    return array;
}

} // namespace standin
