// Runs the catalogue tool's commands inside the test process, as its main()
// does, and keeps what they printed. Header only, for every test file of the
// tool.
#pragma once

#include "tools/katalog/KatalogTool.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

namespace katalogtest {

struct ToolRun {
    int status = -1;
    QString out;
    QString err;
};

/// The exit status and the output of `stelvarn-katalog arguments...`.
inline ToolRun RunTool(const QStringList& arguments) {
    ToolRun r;
    QTextStream out(&r.out);
    QTextStream err(&r.err);
    r.status = katalog::RunKatalog(arguments, out, err);
    return r;
}

} // namespace katalogtest
