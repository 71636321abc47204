// bench_qt_start: the smallest application on the toolkit's core library,
// set up as the catalogue tool sets itself up: it makes the application
// object and prints the length of its first argument. The catalogue
// benchmark times its whole run against the sqlite3 shell's start: what any
// program on the toolkit pays before it does its first piece of work.
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char* argv[]) {
    const QCoreApplication application(argc, argv);
    std::printf("%lld\n", static_cast<long long>(application.arguments().first().size()));
    return 0;
}
