// Documents of stand-in sessions that several fixtures and benchmarks hold,
// as JSON texts for a session's "documents" list.
#pragma once

#include <QString>
#include <QStringList>

namespace testsupport {

/// The sheet-metal part `name`: thickness 2 mm, bend radius 2 mm, neutral
/// factor 0.42 through the variables the CAD application gives them, and the
/// property table "Blechwerte" holding catalogue record `recordId` with the
/// bend record `bendId`.
QString SheetMetalDocument(const char* bendId, const QString& name = QStringLiteral("Blech.psm"),
                           int recordId = 403);

/// The part `name` (kept as "C:\Teile\<name>") that a "do" made a stock part
/// of `type` carrying catalogue record `id` (0: none yet): fixed, a variable
/// of 10 mm for each of `dims` and the length variable "Länge" at
/// `lengthMetres`.
QString LinkedPartDocument(const QString& name, const QString& type, int id,
                           const QStringList& dims, double lengthMetres = 1.2);

} // namespace testsupport
