// Documents of stand-in sessions that several fixtures hold, as JSON texts
// for a session's "documents" list.
#pragma once

#include <QString>

namespace testsupport {

/// The sheet-metal part "Blech.psm": thickness 2 mm, bend radius 2 mm,
/// neutral factor 0.42 through the variables the CAD application gives them,
/// and the property table "Blechwerte" holding catalogue record 403 with the
/// bend record `bendId`.
QString SheetMetalDocument(const char* bendId);

} // namespace testsupport
