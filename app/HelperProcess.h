// HelperProcess: runs a helper program that parses a file the program did not
// write (a help file through chmlib, a Jet catalogue through libmdb), so that
// a library which does not survive every damaged file can crash, loop or run
// out of memory without taking the program along.
//
// The parent side (Run) starts the helper with posix_spawn, never a bare
// fork of a process whose toolkit runs threads. The helper inherits nothing
// but standard input and error on /dev/null, standard output as a pipe for
// its answer and, where the caller hands one over, one more descriptor as
// HandedDescriptor; every other descriptor is closed, signals are back at
// their defaults. The wait for the answer and for the end is bounded by
// Limits::timeMs; on every way out of Run the helper has ended and been
// reaped.
//
// The helper side (EnterHelper) takes the arguments Run passes, ends with
// its parent, and puts itself under the CPU-time and address-space limits
// before it touches the file.
//
// Where a helper is found: in the program's own folder (the folder of the
// running executable), else in the build tree it was built in (for the tests,
// the catalogue tool and the benchmarks, which live in other build folders).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace HelperProcess {

/// The number under which the helper finds the descriptor Run hands over.
inline constexpr int HandedDescriptor = 3;

struct Limits {
    int64_t timeMs = 5000;             ///< the parent's wait; also the CPU limit, rounded up
    int64_t memoryBytes = 512ll << 20; ///< address space the helper may add to what it has;
                                       ///< 0: no limit
    int64_t answerBytes = 64ll << 20;  ///< the longest answer taken
};

struct Outcome {
    enum class End {
        Answered,   ///< closed its output and ended within the time
        TooSlow,    ///< the time passed, or the CPU limit ended it
        TooLong,    ///< said more than Limits::answerBytes
        NotStarted, ///< no program, or it could not be started (see error)
    };
    End end = End::NotStarted;
    QByteArray answer;
    int waitStatus = 0; ///< as waitpid gives it, for Answered
    QString error;      ///< why it did not start, German
    bool exitedCleanly() const;
    /// The signal that ended the helper, or 0.
    int signal() const;
};

/// The program `name` beside the running program, else at `buildPath` (the
/// build tree, for tests and tools in its subfolders; only for a program that
/// runs inside that build tree); empty when neither is an executable file.
QString ProgramPath(const QString& name, const QString& buildPath);

/// Runs `program` with `arguments` (after the limit arguments EnterHelper
/// reads) and collects its standard output. A `handOver` descriptor of 0 or
/// more is the helper's HandedDescriptor, shared with the caller's (the same
/// open file); the caller's stays open.
Outcome Run(const QString& program, const QStringList& arguments, const Limits& limits,
            int handOver = -1);

/// The helper's side: reads and removes the arguments Run put first, sets the
/// parent-death signal and the limits, closes every descriptor but standard
/// input, output and error and the handed one. False when the arguments are
/// not Run's or the parent is gone already: the helper then ends at once.
bool EnterHelper(int& argc, char**& argv);

/// "SIGKILL", "SIGSEGV", ...; "Signal N" for one without a name.
QString SignalName(int signal);

} // namespace HelperProcess
