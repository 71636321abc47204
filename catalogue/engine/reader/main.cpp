// stelvarn-jetreader: the helper program that reads a Jet or ACE catalogue
// file with libmdb on behalf of the program, the catalogue tool and the tests
// (see catalogue/engine/ReaderProcess.h). Not meant to be started by hand.
#include "catalogue/engine/ReaderProcess.h"

int main(int argc, char* argv[]) {
    return engine::ReaderMain(argc, argv);
}
