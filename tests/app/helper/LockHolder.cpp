// A program for the running-copy tests: takes the lock given as its argument
// the way the program's start does, says so on standard output, and ends the
// way the program ends (Seams::EndProcess, which leaves by _Exit). Exit status
// 0 when it held the lock, 1 when another process held it.
#include "app/Seams.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "Aufruf: %s SPERRDATEI\n", argv[0]);
        return 2;
    }
    if (Seams::AnotherCopyRunningAt(QString::fromLocal8Bit(argv[1]))) {
        Seams::EndProcess(1);
    }
    std::printf("gesperrt\n");
    Seams::EndProcess(0);
}
