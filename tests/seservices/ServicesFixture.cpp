#include "tests/seservices/ServicesFixture.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <gtest/gtest.h>

namespace servicestest {

standin::DocumentPtr MakeDocument(const char* json) {
    QJsonParseError error;
    const QJsonDocument parsed = QJsonDocument::fromJson(QByteArray(json), &error);
    if (error.error != QJsonParseError::NoError || !parsed.isObject()) {
        ADD_FAILURE() << "fixture JSON: " << error.errorString().toStdString();
        return nullptr;
    }
    try {
        return standin::Document::FromJson(
            standin::JsonNode(parsed.object(), QStringLiteral("fixture")));
    } catch (const std::exception& e) {
        ADD_FAILURE() << "fixture document: " << e.what();
        return nullptr;
    }
}

standin::PropertySetPtr FindSet(const standin::DocumentPtr& document, const QString& set) {
    return document->Properties()->Find(set);
}

standin::PropertyPtr FindProperty(const standin::DocumentPtr& document, const QString& set,
                                  const QString& name) {
    const standin::PropertySetPtr found = FindSet(document, set);
    // A set that is not found ends the search with null here.
    return found ? found->Find(name) : nullptr;
}

} // namespace servicestest
