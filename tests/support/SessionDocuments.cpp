#include "tests/support/SessionDocuments.h"

namespace testsupport {

QString SheetMetalDocument(const char* bendId) {
    return QStringLiteral(R"({"name": "Blech.psm", "type": "sheetmetal",
     "models": [{"name": "Modell", "volume": 0.00005, "features": [{"name": "Lasche"}]}],
     "variables": [
       {"name": "MaterialThickness_", "formula": "Blechdicke"},
       {"name": "BendRadius_", "formula": "Radius"},
       {"name": "NeutralFactor_", "formula": "Faktor"},
       {"name": "Blechdicke", "value": 0.002},
       {"name": "Radius", "value": 0.002},
       {"name": "Faktor", "value": 0.42}],
     "propertyTables": [{"name": "Blechwerte", "properties": [
       {"name": "ID", "type": 2, "value": "403"},
       {"name": "BlechID", "type": 2, "value": "%1"}]}]})")
        .arg(QLatin1String(bendId));
}

} // namespace testsupport
