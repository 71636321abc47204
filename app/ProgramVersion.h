// The version of the programs, as the build names it (one number for the
// program, the catalogue tool and the CAD host), and the line each prints
// for --version.
#pragma once

#include <QString>

namespace ProgramVersion {

/// The version number, e.g. "0.1".
QString Number();

/// "PROGRAM VERSION", the line that --version prints.
QString Line(const QString& program);

} // namespace ProgramVersion
