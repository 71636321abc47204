// Entry of stelvarn-katalog; see KatalogTool.h.
#include "tools/katalog/KatalogTool.h"

#include <QCoreApplication>

#include <cstdio>

// mid(1) drops the program's own name, so RunKatalog sees only the real arguments; its result is
// the exit code.
int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return katalog::RunKatalog(application.arguments().mid(1), out, err);
}
