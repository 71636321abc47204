/*
 * Fills JSON templates through QString::arg. Texts go in as they are, without escaping, so a name
 * with a quote or backslash has to come already escaped for JSON.
 */
#include "tests/support/SessionDocuments.h"

namespace testsupport {

QString SheetMetalDocument(const char* bendId, const QString& name, int recordId) {
    // One arg() call fills all places in a single pass, so a %2 inside name stays as it is; the
    // record number stands in quotes because this property holds text.
    return QStringLiteral(R"({"name": "%1", "type": "sheetmetal",
     "models": [{"name": "Modell", "volume": 0.00005, "features": [{"name": "Lasche"}]}],
     "variables": [
       {"name": "MaterialThickness_", "formula": "Blechdicke"},
       {"name": "BendRadius_", "formula": "Radius"},
       {"name": "NeutralFactor_", "formula": "Faktor"},
       {"name": "Blechdicke", "value": 0.002},
       {"name": "Radius", "value": 0.002},
       {"name": "Faktor", "value": 0.42}],
     "propertyTables": [{"name": "Blechwerte", "properties": [
       {"name": "ID", "type": 2, "value": "%2"},
       {"name": "BlechID", "type": 2, "value": "%3"}]}]})")
        .arg(name, QString::number(recordId), QLatin1String(bendId));
}

QString LinkedPartDocument(const QString& name, const QString& type, int id,
                           const QStringList& dims, double lengthMetres) {
    QStringList variables;
    for (const QString& dim : dims) {
        variables << QStringLiteral(R"({"name": "%1", "value": 0.01})").arg(dim);
    }
    // The length follows the dims, so the list is never empty: two dims give three entries, joined
    // with commas into %4.
    variables
        << QStringLiteral(
               R"({"name": "Länge", "dimension": true, "marker": "", "kind": 1, "value": %1})")
               .arg(lengthMetres);
    // The raw string keeps both backslashes of C:\\Teile, which JSON reads as one.
    return QStringLiteral(R"({"name": "%1", "type": "part", "fullName": "C:\\Teile\\%1",
     "models": [{"name": "Modell", "volume": 0.0002, "features": [
       {"name": "Profil", "attributeSets": [{"name": "Stelvarn", "attributes": [
          {"name": "Typ", "type": 8, "value": "%2"},
          {"name": "IsFixed", "type": 11, "value": true},
          {"name": "Default", "type": 3, "value": %3}]}]}]}],
     "variables": [%4]})")
        .arg(name, type, QString::number(id), variables.join(QStringLiteral(", ")));
}

} // namespace testsupport
