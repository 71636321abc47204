/*
 * Builds a document's reference planes from JSON, offers them to automation callers and writes
 * them back. A plane has no setters, so its name, kind and root point stay as they were at
 * construction.
 */
#include "seservices/standin/RefPlanes.h"

namespace standin {

RefPlane::RefPlane(QString name, bool global, std::vector<double> rootPoint)
    : StandinObject(QStringLiteral("RefPlane")), name_(std::move(name)), global_(global),
      rootPoint_(std::move(rootPoint)) {
    AddProperty(QStringLiteral("Name"), automation::DISPID_UNKNOWN,
                [this](Args&) { return Variant(name_); });
    AddProperty(QStringLiteral("Global"), automation::DISPID_UNKNOWN,
                [this](Args&) { return Variant(global_); });
    AddMethod(QStringLiteral("GetRootPoint"), automation::DISPID_UNKNOWN, [this](Args& args) {
        Arg(args, 0);
        std::vector<Variant> point;
        for (double v : rootPoint_) {
            point.emplace_back(v);
        }
        // The array replaces the caller's first argument, while the method's own result stays
        // Empty.
        args[0] = Variant(std::move(point));
        return Variant();
    });
}

RefPlanes::RefPlanes() : Collection<RefPlane>(QStringLiteral("RefPlanes"), Shape{}) {}

std::shared_ptr<RefPlanes> RefPlanes::FromJson(const JsonNode& document) {
    auto planes = std::make_shared<RefPlanes>();
    // Only an absent key brings the default planes. A list that is present but empty, or null,
    // gives a document without planes.
    if (!document.has("refPlanes")) {
        for (const char* name : {"Oben", "Rechts", "Vorne"}) {
            planes->items.push_back(std::make_shared<RefPlane>(QString::fromUtf8(name), true,
                                                               std::vector<double>{0.0, 0.0, 0.0}));
        }
        return planes;
    }
    for (const JsonNode& p : document.children("refPlanes")) {
        std::vector<double> root = p.numbers("rootPoint", 3);
        // With a size of 3, numbers() returns an empty vector only for a missing or null key, as a
        // list of any other length fails. The origin then stands in, which keeps three coordinates
        // in each plane loaded here.
        if (root.empty()) {
            root = {0.0, 0.0, 0.0};
        }
        planes->items.push_back(
            std::make_shared<RefPlane>(p.text("name"), p.flag("global"), std::move(root)));
    }
    return planes;
}

QJsonArray RefPlanes::ToJson() const {
    QJsonArray array;
    for (const RefPlanePtr& p : items) {
        array.append(QJsonObject{{QStringLiteral("name"), p->ItemName()},
                                 {QStringLiteral("global"), p->Global()},
                                 {QStringLiteral("rootPoint"), ToJsonArray(p->RootPoint())}});
    }
    return array;
}

} // namespace standin
