#include "app/ProgramVersion.h"

namespace ProgramVersion {

QString Number() {
    // Set by the build from the project's version.
    return QStringLiteral(STELVARN_VERSION);
}

QString Line(const QString& program) {
    return program + QLatin1Char(' ') + Number();
}

} // namespace ProgramVersion
