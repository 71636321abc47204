// bench_pairs: times two whole processes, A (the project's tool) and B (the
// reference tool), in alternating pairs and prints one line of a table: the
// median wall time of each, the median of the pairwise ratios A/B with their
// spread, the goal and the verdict, and the median ratio of the CPU times
// (user + system, the helpers each process waited for included).
//
// Pairs alternate their order (A B, then B A, ...), so that a drift of the
// machine's load between the two runs of a pair does not always favour one
// side. One run of each, uncounted, comes first: it fills the file cache.
//
// Usage: bench_pairs [options] -- A-PROGRAM ARGS... :: B-PROGRAM ARGS...
//   --label TEXT        the table line's name
//   --pairs N           timed pairs (default 9, at least 7 make sense)
//   --goal X            the goal for the ratio A/B (printed beside it)
//   --cpu-goal X        a goal for the CPU ratio A/B as well
//   --empty DIR         DIR is removed before every run of A (not timed):
//                       a cache folder, so that every run of A is cold
//   --in-a FILE, --in-b FILE   standard input of A or B (else /dev/null)
//   --header            print the table's header line first
// Standard output and error of A and B go to /dev/null; a run that fails
// ends the benchmark with its status.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Side {
    std::vector<std::string> argv;
    std::string input = "/dev/null";
};

struct Run {
    double wallMs = 0;
    double cpuMs = 0;
};

[[noreturn]] void usage(const char* why) {
    std::fprintf(stderr, "bench_pairs: %s\n", why);
    std::exit(2);
}

Run runOnce(const Side& side, const std::string& label) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, side.input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& arg : side.argv) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "bench_pairs: %s startet nicht (%s)\n", argv[0], label.c_str());
        std::exit(1);
    }
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0) {
    }
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench_pairs: %s ist gescheitert (%s)\n", argv[0], label.c_str());
        std::exit(1);
    }
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return Run{std::chrono::duration<double, std::milli>(end - start).count(),
               ms(usage.ru_utime) + ms(usage.ru_stime)};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string label = "?";
    int pairs = 9;
    double goal = -1;
    double cpuGoal = -1;
    std::vector<std::string> emptied;
    Side a;
    Side b;
    bool header = false;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                usage(("Wert fehlt nach " + arg).c_str());
            }
            return argv[++i];
        };
        if (arg == "--") {
            ++i;
            break;
        } else if (arg == "--label") {
            label = value();
        } else if (arg == "--pairs") {
            pairs = std::max(1, std::atoi(value().c_str()));
        } else if (arg == "--goal") {
            goal = std::atof(value().c_str());
        } else if (arg == "--cpu-goal") {
            cpuGoal = std::atof(value().c_str());
        } else if (arg == "--empty") {
            emptied.push_back(value());
        } else if (arg == "--in-a") {
            a.input = value();
        } else if (arg == "--in-b") {
            b.input = value();
        } else if (arg == "--header") {
            header = true;
        } else {
            usage(("unbekannte Option " + arg).c_str());
        }
    }
    Side* side = &a;
    for (; i < argc; ++i) {
        if (std::string(argv[i]) == "::" && side == &a) {
            side = &b;
        } else {
            side->argv.push_back(argv[i]);
        }
    }
    if (a.argv.empty() || b.argv.empty()) {
        usage("Aufruf: bench_pairs [Optionen] -- A ... :: B ...");
    }
    const auto runA = [&] {
        for (const std::string& dir : emptied) {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        }
        return runOnce(a, label);
    };

    runA();
    runOnce(b, label);
    std::vector<double> wallA, wallB, ratios, cpuA, cpuB, cpuRatios;
    for (int p = 0; p < pairs; ++p) {
        Run ra;
        Run rb;
        if (p % 2 == 0) {
            ra = runA();
            rb = runOnce(b, label);
        } else {
            rb = runOnce(b, label);
            ra = runA();
        }
        wallA.push_back(ra.wallMs);
        wallB.push_back(rb.wallMs);
        ratios.push_back(ra.wallMs / rb.wallMs);
        cpuA.push_back(ra.cpuMs);
        cpuB.push_back(rb.cpuMs);
        cpuRatios.push_back(rb.cpuMs > 0 ? ra.cpuMs / rb.cpuMs : 0);
    }
    const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
    const double ratio = median(ratios);
    const double cpuRatio = median(cpuRatios);
    std::string verdict = "-";
    if (goal > 0) {
        verdict = ratio <= goal ? "erreicht" : "VERFEHLT";
    }
    if (cpuGoal > 0 && cpuRatio > cpuGoal) {
        verdict += " (CPU VERFEHLT)";
    }
    char goals[64];
    if (goal > 0 && cpuGoal > 0) {
        std::snprintf(goals, sizeof goals, "<= %.2f x, CPU <= %.2f x", goal, cpuGoal);
    } else if (goal > 0) {
        std::snprintf(goals, sizeof goals, "<= %.2f x", goal);
    } else {
        std::snprintf(goals, sizeof goals, "-");
    }
    if (header) {
        std::printf("%-40s %9s %9s %7s %-13s %10s %-24s %s\n", "Vergleich (ganze Prozesse)", "A ms",
                    "B ms", "A/B", "Spanne", "CPU A/B", "Ziel", "Urteil");
    }
    char spread[32];
    std::snprintf(spread, sizeof spread, "%.3f-%.3f", *low, *high);
    std::printf("%-40s %9.1f %9.1f %7.3f %-13s %10.3f %-24s %s (%d Paare)\n", label.c_str(),
                median(wallA), median(wallB), ratio, spread, cpuRatio, goals, verdict.c_str(),
                pairs);
    std::fflush(stdout);
    return 0;
}
