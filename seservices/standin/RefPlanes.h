// Reference planes of a stand-in document ("RefPlanes"): each is global (one
// of the document's base planes) or not (a sketch plane placed in space), and
// gives its root point through "GetRootPoint" into an array of three doubles
// passed by reference. A document without planes in its file gets the three
// global base planes with their root at the origin.
#pragma once

#include "seservices/standin/SessionJson.h"
#include "seservices/standin/StandinObject.h"

namespace standin {

class RefPlane : public StandinObject {
public:
    RefPlane(QString name, bool global, std::vector<double> rootPoint);
    QString ItemName() const override { return name_; }
    bool Global() const { return global_; }
    const std::vector<double>& RootPoint() const { return rootPoint_; }

private:
    QString name_;
    bool global_;
    std::vector<double> rootPoint_;
};

using RefPlanePtr = std::shared_ptr<RefPlane>;

class RefPlanes : public Collection<RefPlane> {
public:
    RefPlanes();
    /// The planes under "refPlanes" of a document, or the three base planes.
    static std::shared_ptr<RefPlanes> FromJson(const JsonNode& document);
    QJsonArray ToJson() const;
};

} // namespace standin
