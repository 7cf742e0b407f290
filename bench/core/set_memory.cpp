// The memory that a loaded generator holds, beside OpenFst's StdVectorFst of the same
// automaton: n transitions over n/3 states and 10 events, three transitions a state, states
// by index and by name. Each figure comes from a fresh child process: the heap in use
// (mallinfo2) after the load less before it, in bytes a transition, and the growth of the
// resident memory during the load (its peak) against the held memory plus the file's size.
//   set_memory [directory] [largest]   (default /tmp, up to 1e7 transitions)

#include "orvane/gen/vgenerator.h"

#include <fst/fstlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace orvane;

namespace {

constexpr int kEvents = 10;
constexpr int kPerState = 3;

long StatusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0)
            return std::atol(line.c_str() + length);
    return 0;
}

// The heap in use, the blocks that malloc maps on their own included.
std::size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// What the child measured: the heap it holds and the growth of its resident memory.
struct Figures {
    double heldBytes = 0;
    double peakBytes = 0;
};

// Runs work in a child process, after prepare, and returns its figures.
Figures InChild(const std::function<void()>& work, const std::function<void()>& prepare = [] {})
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        prepare();
        const long rssBefore = StatusKiB("VmRSS:");
        const std::size_t heapBefore = HeapInUse();
        Figures figures;
        work();
        figures.heldBytes = double(HeapInUse() - heapBefore);
        figures.peakBytes = double(StatusKiB("VmHWM:") - rssBefore) * 1024;
        if (::write(fds[1], &figures, sizeof figures) != sizeof figures)
            ::_exit(1);
        ::_exit(0);
    }
    ::close(fds[1]);
    Figures figures;
    if (::read(fds[0], &figures, sizeof figures) != sizeof figures)
        figures = Figures();
    ::close(fds[0]);
    ::waitpid(child, nullptr, 0);
    return figures;
}

// The targets of the transitions, the same for both libraries.
std::vector<Idx> Targets(long states)
{
    std::mt19937 random{unsigned(states)};
    std::vector<Idx> targets;
    for (long x = 0; x < states * kPerState; ++x)
        targets.push_back(Idx(1 + random() % std::uint32_t(states)));
    return targets;
}

void WriteGenerator(long states, bool names, const std::vector<Idx>& targets, const std::string& file)
{
    Generator g;
    g.StateNamesEnabled(names);
    for (int e = 0; e < kEvents; ++e)
        g.InsEvent("ev_" + std::to_string(e));
    for (Idx x = 1; x <= Idx(states); ++x)
        g.InsState(names ? "s" + std::to_string(x) + "_" + std::to_string(x % 7) : "");
    std::vector<Idx> events(g.Alphabet().Elements().begin(), g.Alphabet().Elements().end());
    for (Idx x = 1; x <= Idx(states); ++x)
        for (int k = 0; k < kPerState; ++k)
            g.SetTransition(x, events[std::size_t(x + Idx(k)) % kEvents], targets[(x - 1) * kPerState + Idx(k)]);
    g.SetInitState(1);
    for (Idx x = 1; x <= Idx(states); x += 3)
        g.SetMarkedState(x);
    g.Write(file);
}

void BuildFst(long states, const std::vector<Idx>& targets)
{
    static fst::StdVectorFst* f = new fst::StdVectorFst;
    for (long x = 0; x < states; ++x)
        f->AddState();
    f->SetStart(0);
    for (long x = 0; x < states; ++x) {
        if (x % 3 == 0)
            f->SetFinal(int(x), fst::TropicalWeight::One());
        for (int k = 0; k < kPerState; ++k) {
            const int label = int((x + 1 + k) % kEvents) + 1;
            f->AddArc(int(x), fst::StdArc(label, label, fst::TropicalWeight::One(),
                                          int(targets[std::size_t(x) * kPerState + std::size_t(k)] - 1)));
        }
    }
}

double FileBytes(const std::string& file)
{
    std::ifstream probe(file, std::ios::binary | std::ios::ate);
    return double(probe.tellg());
}

} // namespace

int main(int argc, char** argv)
{
    const std::string dir = argc > 1 ? argv[1] : "/tmp";
    const long largest = argc > 2 ? std::atol(argv[2]) : 10000000L;
    std::printf("%-9s %-6s %9s %9s %9s %9s %9s %11s\n", "trans", "states", "file MiB", "held MiB", "B/trans",
                "fst B/arc", "peak MiB", "peak/(h+f)");
    const std::string warmFile = dir + "/kelnora_set_memory_warm.gen";
    InChild([&] { WriteGenerator(10, true, Targets(10), warmFile); });
    for (long n = 100000; n <= largest; n *= 10) {
        const long states = n / kPerState;
        const std::vector<Idx> targets = Targets(states);
        const Figures fst = InChild([&] { BuildFst(states, targets); });
        for (bool names : {false, true}) {
            const std::string file = dir + "/kelnora_set_memory_" + (names ? "named" : "index") + ".gen";
            // Written by a child of its own, so that no memory that the writer freed waits
            // in this process for the load to reuse.
            InChild([&] { WriteGenerator(states, names, targets, file); });
            // A small load first, so that the figures leave out the code and the static
            // data that any first load touches.
            const Figures ours = InChild(
                [&] {
                    static Generator* g = new Generator;
                    g->Read(file);
                },
                [&] { Generator().Read(warmFile); });
            const double size = FileBytes(file);
            const double transitions = double(states * kPerState);
            const double mib = 1024.0 * 1024.0;
            std::printf("%-9ld %-6s %9.1f %9.1f %9.1f %9.1f %9.1f %11.2f\n", long(transitions),
                        names ? "named" : "index", size / mib, ours.heldBytes / mib, ours.heldBytes / transitions,
                        fst.heldBytes / transitions, ours.peakBytes / mib,
                        ours.peakBytes / (ours.heldBytes + size));
            std::remove(file.c_str());
        }
    }
    std::remove(warmFile.c_str());
    return 0;
}
