// The solid model of a stand-in part ("Models" item 1): its features, each
// with a status, attribute sets and profiles; the profiles' 2-D elements and
// relations; recomputing; and the physical-property calculation (mass from
// the model's volume and the density given).
//
// Behaviour the callers rely on:
// - attribute sets and attributes are found by name (letter case free) or by
//   position from 1; an attribute converts an assigned value to its type code
//   (3 32-bit integer, 5 double, 8 text, 11 Boolean; other codes keep the
//   value as given) and refuses what does not convert (DISP_E_TYPEMISMATCH);
// - the feature's profile listing fills a count and the first slots of an
//   array, both by reference;
// - the profile's element test is true for a construction element of that
//   profile; "End" counts completions; "AddFix" records a fix relation;
// - "ComputePhysicalProperties" fills its thirteen by-reference fields
//   (density and accuracy in; volume, area, mass, six arrays, the accuracy
//   achieved and a status out) and keeps the density;
//   "GetPhysicalProperties" returns the kept values (status first).
#pragma once

#include "seservices/standin/SessionJson.h"
#include "seservices/standin/StandinObject.h"
#include "seservices/standin/TypedValue.h"

namespace standin {

// --- Attributes --------------------------------------------------------------------

/// An attribute: type codes 3 (32-bit integer), 5 (double), 8 (text), 11
/// (Boolean).
class Attribute : public TypedValue {
public:
    Attribute(QString name, int32_t type);

protected:
    Variant Converted(const Variant& value) const override;
};

using AttributePtr = std::shared_ptr<Attribute>;

class AttributeSet : public Collection<Attribute> {
public:
    explicit AttributeSet(QString name);
    QString ItemName() const override { return name_; }
    const QString& Name() const { return name_; }
    AttributePtr AddNew(const QString& name, int32_t type);

    static std::shared_ptr<AttributeSet> FromJson(const JsonNode& node);
    QJsonObject ToJson() const;

private:
    QString name_;
};

using AttributeSetPtr = std::shared_ptr<AttributeSet>;

class AttributeSets : public Collection<AttributeSet> {
public:
    AttributeSets();
    AttributeSetPtr AddNew(const QString& name);
};

/// An object carrying attribute sets (features, 2-D elements).
class AttributeOwner : public StandinObject {
public:
    explicit AttributeOwner(QString className);
    const std::shared_ptr<AttributeSets>& Sets() const { return sets_; }

protected:
    void readSets(const JsonNode& node);
    void writeSets(QJsonObject& object) const;

private:
    std::shared_ptr<AttributeSets> sets_;
};

// --- Profiles ----------------------------------------------------------------------

class Element2d : public AttributeOwner {
public:
    explicit Element2d(QString name);
    QString ItemName() const override { return name_; }
    const QString& Name() const { return name_; }
    bool Construction() const { return construction_; }
    double X() const { return x_; }
    double Y() const { return y_; }
    double Length() const { return length_; }

    static std::shared_ptr<Element2d> FromJson(const JsonNode& node);
    QJsonObject ToJson() const;

private:
    QString name_;
    bool construction_ = false;
    double x_ = 0.0;
    double y_ = 0.0;
    double length_ = 0.0;
};

using Element2dPtr = std::shared_ptr<Element2d>;

class Relation2d : public StandinObject {
public:
    Relation2d(QString type, const Element2dPtr& element);
    const QString& Type() const { return type_; }
    Element2dPtr Element() const { return element_.lock(); }

private:
    QString type_;
    std::weak_ptr<Element2d> element_;
};

using Relation2dPtr = std::shared_ptr<Relation2d>;

/// A profile's relations; "AddFix" takes an element of the same profile.
class Relations2d : public Collection<Relation2d> {
public:
    explicit Relations2d(std::weak_ptr<Collection<Element2d>> elements);
    /// Adds a fix relation; E_INVALIDARG for anything but an element of the profile.
    Relation2dPtr AddFix(const Variant& element);

private:
    std::weak_ptr<Collection<Element2d>> elements_;
};

class Profile : public StandinObject {
public:
    explicit Profile(QString name);
    QString ItemName() const override { return name_; }
    const std::shared_ptr<Collection<Element2d>>& Elements() const { return elements_; }
    const std::shared_ptr<Relations2d>& Relations() const { return relations_; }
    bool Contains(const StandinObject* object) const;
    int Completions() const { return completions_; }

    static std::shared_ptr<Profile> FromJson(const JsonNode& node);
    QJsonObject ToJson() const;

private:
    QString name_;
    std::shared_ptr<Collection<Element2d>> elements_;
    std::shared_ptr<Relations2d> relations_;
    int completions_ = 0;
};

using ProfilePtr = std::shared_ptr<Profile>;

// --- Features and models ------------------------------------------------------------

class Feature : public AttributeOwner {
public:
    explicit Feature(QString name);
    QString ItemName() const override { return name_; }
    const QString& Name() const { return name_; }
    int32_t Status() const { return status_; }
    void SetStatus(int32_t status) { status_ = status; }
    const std::vector<ProfilePtr>& Profiles() const { return profiles_; }

    static std::shared_ptr<Feature> FromJson(const JsonNode& node);
    QJsonObject ToJson() const;

private:
    QString name_;
    int32_t status_;
    std::vector<ProfilePtr> profiles_;
};

using FeaturePtr = std::shared_ptr<Feature>;

class Model : public StandinObject {
public:
    explicit Model(QString name);
    QString ItemName() const override { return name_; }
    const std::shared_ptr<Collection<Feature>>& Features() const { return features_; }
    double Volume() const { return volume_; }
    double Density() const { return density_; }
    double Mass() const { return volume_ * density_; }
    int Recomputes() const { return recomputes_; }
    /// Fills the nine by-reference fields of the document's user physical
    /// properties (volume, area, mass, six arrays) from this model.
    void FillUserPhysicalProperties(Args& args) const;

    static std::shared_ptr<Model> FromJson(const JsonNode& node);
    QJsonObject ToJson() const;

private:
    Variant computePhysicalProperties(Args& args);
    Variant getPhysicalProperties(Args& args);
    /// Writes volume, area, mass and the six result arrays into the nine
    /// slots from `first` on.
    void fillResults(Args& args, size_t first) const;

    QString name_;
    std::shared_ptr<Collection<Feature>> features_;
    double volume_ = 0.0;
    double area_ = 0.0;
    double density_ = 0.0;
    double accuracy_ = 0.0;
    bool computed_ = false;
    std::vector<double> centerOfGravity_{0.0, 0.0, 0.0};
    int recomputes_ = 0;
};

using ModelPtr = std::shared_ptr<Model>;

class Models : public Collection<Model> {
public:
    Models();
    /// The models under "models" of a document.
    static std::shared_ptr<Models> FromJson(const JsonNode& document);
    QJsonArray ToJson() const;
};

} // namespace standin
