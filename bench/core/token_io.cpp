// Writes and reads a generated token file and prints the throughput of both beside a
// plain copy of the same bytes with standard streams. Then, on generator files of 1e4, 1e5
// and 1e6 transitions (states by index and by name), side by side in this one run:
//  - the token pass (every token read, values summed) against pugixml parsing the same
//    bytes as XML and walking the tree, with a checksum that both must agree on; beside it
//    the same pass with a string made of every word (str);
//  - loading the generator against that token pass, and writing it against a plain
//    writer of the same tokens from arrays; beside them the walk of its transition set
//    alone, and the write of the generator as loaded back (its sets built in order), as
//    built again with its states and transitions inserted in random order, and as built
//    in descending order, each against the plain writer;
//  - the memory that the loaded generator holds against OpenFst's vector FST holding the
//    same automaton read from its own file (with a symbol table of the state names beside
//    it where the states are named), both counted alike in a fresh process; and the peak
//    memory of a load (in a process of its own) against the file size and against what
//    the load keeps plus the file.
// Each time is the best of a few runs.
//   token_io [megabytes] [directory] [runs] [transitions]
//   (default 64 MiB in /tmp, 5 runs, generators up to 1e6 transitions; 1e7 runs as well
//   with transitions 10000000)
//   token_io --load file times   (loads a file again and again, for a profiler)

#include "orvane/base/tokenreader.h"
#include "orvane/base/tokenwriter.h"
#include "orvane/gen/vgenerator.h"

#include "heapcount.h"

#include <fst/fstlib.h>
#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

using namespace orvane;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// One record looks like a generator's transition relation: a section with a name
// attribute, rows of strings and integers, and an option.
void WriteRecord(TokenWriter& tw, long record)
{
    Token begin;
    begin.SetBegin("Record");
    begin.InsAttributeString("name", "rec" + std::to_string(record));
    tw.Write(begin);
    tw.WriteOption(record % 2 ? "Plant" : "Supervisor");
    tw.WriteBegin("TransRel");
    for (int i = 0; i < 20; ++i) {
        tw.WriteString("state_" + std::to_string(i));
        tw.WriteString(i % 3 ? "event" : "a longer \"quoted\" event");
        tw.WriteInteger(record * 20 + i);
        tw.WriteString("\n");
    }
    tw.WriteEnd("TransRel");
    tw.WriteEnd("Record");
}

double FileMiB(const std::string& file)
{
    std::ifstream probe(file, std::ios::binary | std::ios::ate);
    return double(probe.tellg()) / (1024 * 1024);
}

double Best(int runs, const std::function<void()>& work)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        work();
        best = std::min(best, Seconds(start));
    }
    return best;
}

// The sum that both readers compute: a marker adds the length of its label, an integer its
// value, any other word its length. Each token as the reader holds it, its text where it
// stands, as pugixml gives its texts in place.
long long TokenSum(const std::string& file)
{
    long long sum = 0;
    TokenReader tr(file);
    for (const Token* token = &tr.Get(); !token->IsNone(); token = &tr.Get()) {
        if (token->IsInteger())
            sum += token->IntegerValue();
        else
            sum += (long long)token->StringView().size();
    }
    return sum;
}

// The same sum from tokens copied out of the reader, a string made of every word: what a
// reader pays that looks its words up as strings.
long long TokenStringSum(const std::string& file)
{
    long long sum = 0;
    TokenReader tr(file);
    Token token;
    while (tr.Get(token)) {
        if (token.IsInteger())
            sum += token.IntegerValue();
        else
            sum += (long long)token.StringValue().size();
    }
    return sum;
}

void SumWords(const char* p, long long& sum)
{
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (*p) {
        while (space(*p))
            ++p;
        if (!*p)
            break;
        const char* first = p;
        while (*p && !space(*p))
            ++p;
        long long value;
        auto result = std::from_chars(first, p, value);
        sum += result.ec == std::errc() && result.ptr == p ? value : (long long)(p - first);
    }
}

void SumNode(const pugi::xml_node& node, long long& sum)
{
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element) {
            sum += 2 * (long long)std::strlen(child.name());
            SumNode(child, sum);
        } else if (child.type() == pugi::node_pcdata) {
            SumWords(child.value(), sum);
        }
    }
}

long long XmlSum(const std::string& file)
{
    pugi::xml_document doc;
    if (!doc.load_file(file.c_str())) {
        std::fprintf(stderr, "pugixml cannot parse %s\n", file.c_str());
        std::exit(1);
    }
    long long sum = 0;
    SumNode(doc, sum);
    return sum;
}

// A random generator of n transitions over n/3 states and 10 events, about a third of the
// states marked; by index or with a name for every state.
struct Plain {
    std::vector<std::string> events, states;
    std::vector<Idx> x1, ev, x2;
    std::vector<std::pair<std::string, std::string>> top;
};

Generator RandomGenerator(long n, bool names, Plain& plain)
{
    std::mt19937 rng(unsigned(n) + names);
    Generator g;
    g.StateNamesEnabled(names);
    const Idx states = Idx(std::max(2L, n / 3));
    for (int e = 0; e < 10; ++e)
        g.InsEvent("ev_" + std::to_string(e));
    for (Idx x = 1; x <= states; ++x)
        g.InsState(names ? "s" + std::to_string(x) + "_" + std::to_string(x % 7) : "");
    std::uniform_int_distribution<Idx> state(1, states);
    std::vector<Idx> events(g.Alphabet().Elements().begin(), g.Alphabet().Elements().end());
    std::uniform_int_distribution<std::size_t> event(0, events.size() - 1);
    while (long(g.TransRelSize()) < n)
        g.SetTransition(state(rng), events[event(rng)], state(rng));
    g.SetInitState(1);
    for (Idx x = 1; x <= states; x += 3)
        g.SetMarkedState(x);
    plain.top = {{"ftype", g.TypeName()}};
    for (Idx e : events)
        plain.events.push_back(g.EventName(e));
    for (Idx x = 1; x <= states; ++x)
        plain.states.push_back(names ? g.StateName(x) : std::string());
    for (const Transition& t : g.TransRel().Elements()) {
        plain.x1.push_back(t.X1);
        plain.ev.push_back(Idx(std::find(events.begin(), events.end(), t.Ev) - events.begin()));
        plain.x2.push_back(t.X2);
    }
    return g;
}

// The same tokens as the generator's writer, from arrays.
void WritePlain(const Plain& p, const std::string& file)
{
    TokenWriter tw(file);
    auto state = [&](Idx x) {
        if (p.states[x - 1].empty())
            tw.WriteInteger(x);
        else
            tw.WriteString(p.states[x - 1]);
    };
    tw.TopAttributes(p.top);
    tw.WriteBegin("Generator");
    tw.WriteBegin("Alphabet");
    for (const std::string& e : p.events)
        tw.WriteString(e);
    tw.WriteEnd("Alphabet");
    tw.WriteBegin("States");
    for (Idx x = 1; x <= Idx(p.states.size()); ++x)
        state(x);
    tw.WriteEnd("States");
    tw.WriteBegin("TransRel");
    for (std::size_t i = 0; i < p.x1.size(); ++i) {
        state(p.x1[i]);
        tw.WriteString(p.events[p.ev[i]]);
        state(p.x2[i]);
        tw.WriteString("\n");
    }
    tw.WriteEnd("TransRel");
    tw.WriteBegin("InitStates");
    state(1);
    tw.WriteEnd("InitStates");
    tw.WriteBegin("MarkedStates");
    for (Idx x = 1; x <= Idx(p.states.size()); x += 3)
        state(x);
    tw.WriteEnd("MarkedStates");
    tw.WriteEnd("Generator");
    tw.Close();
}

// The generator of plain built again, its states (with their names), marked states and
// transitions inserted in random order, or in descending order.
Generator Rebuilt(const Plain& p, bool names, bool descending)
{
    Generator g;
    g.StateNamesEnabled(names);
    std::vector<Idx> events;
    for (const std::string& e : p.events)
        events.push_back(g.InsEvent(e));
    std::vector<Idx> states(p.states.size());
    std::iota(states.begin(), states.end(), Idx(1));
    std::vector<std::size_t> trans(p.x1.size());
    std::iota(trans.begin(), trans.end(), std::size_t(0));
    if (descending) {
        std::reverse(states.begin(), states.end());
        std::reverse(trans.begin(), trans.end());
    } else {
        std::mt19937 rng(unsigned(trans.size()));
        std::shuffle(states.begin(), states.end(), rng);
        std::shuffle(trans.begin(), trans.end(), rng);
    }
    for (Idx x : states) {
        g.InsState(x);
        if (names)
            g.StateName(x, p.states[x - 1]);
    }
    for (std::size_t i : trans)
        g.SetTransition(p.x1[i], events[p.ev[i]], p.x2[i]);
    g.SetInitState(1);
    for (Idx x : states) {
        if ((x - 1) % 3 == 0)
            g.SetMarkedState(x);
    }
    return g;
}

bool SameBytes(const std::string& file1, const std::string& file2)
{
    auto bytes = [](const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    return bytes(file1) == bytes(file2);
}

// The same automaton as an OpenFst acceptor, written to fstFile: state x as x - 1, an arc
// a transition labelled with its event's index, the initial state as the start and the
// marked states final. With a namesFile, the state names go there as the state symbol
// table that OpenFst's tools take beside an FST.
void WriteFst(const Generator& g, const std::string& fstFile, const std::string& namesFile)
{
    fst::StdVectorFst f;
    fst::SymbolTable names("states");
    for (auto x = g.StatesBegin(); x != g.StatesEnd(); ++x) {
        const int state = f.AddState();
        if (Idx(state) != *x - 1) {
            std::fprintf(stderr, "the states are not numbered 1..n\n");
            std::exit(1);
        }
        if (!namesFile.empty())
            names.AddSymbol(g.StateName(*x), state);
    }
    for (auto t = g.TransRelBegin(); t != g.TransRelEnd(); ++t)
        f.AddArc(int(t->X1 - 1), fst::StdArc(int(t->Ev), int(t->Ev), fst::TropicalWeight::One(), int(t->X2 - 1)));
    f.SetStart(int(g.InitState() - 1));
    for (auto x = g.MarkedStates().Begin(); x != g.MarkedStates().End(); ++x)
        f.SetFinal(int(*x - 1), fst::TropicalWeight::One());
    f.Write(fstFile);
    if (!namesFile.empty())
        names.Write(namesFile);
}

// The heap that a loaded generator holds and the heap that the FST of the same automaton
// holds (with its state names, if there is a file of them), read in this fresh process.
// A small generator read first sets up what all reads share, the global event symbol
// table among it, which no one generator holds.
int Held(const std::string& genFile, const std::string& fstFile, const std::string& namesFile)
{
    {
        Generator warm;
        warm.InsEvent("ev_0");
        warm.SetInitState(warm.InsState());
        warm.Write(genFile + ".warm");
        Generator back;
        back.Read(genFile + ".warm");
        std::remove((genFile + ".warm").c_str());
    }
    std::size_t before = HeapBytes();
    auto g = std::make_unique<Generator>();
    g->Read(genFile);
    const std::size_t generator = HeapBytes() - before;
    before = HeapBytes();
    std::unique_ptr<fst::StdVectorFst> f(fst::StdVectorFst::Read(fstFile));
    std::unique_ptr<fst::SymbolTable> names(namesFile.empty() ? nullptr : fst::SymbolTable::Read(namesFile));
    const std::size_t vectorFst = HeapBytes() - before;
    if (!f || (!namesFile.empty() && !names) || f->NumStates() != int(g->Size()))
        return 1;
    std::printf("%zu %zu\n", generator, vectorFst);
    return 0;
}

long ResidentKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0)
            return std::atol(line.c_str() + length);
    return 0;
}

// The growth of the resident memory while a fresh process loads the file, in KiB.
long LoadPeakKiB(const std::string& file)
{
    const std::string out = RunFresh({"token_io", "--load-peak", file});
    return out.empty() ? -1 : std::atol(out.c_str());
}

int LoadPeak(const char* file)
{
    const long before = ResidentKiB("VmRSS:");
    {
        Generator g;
        g.Read(file);
    }
    std::printf("%ld\n", ResidentKiB("VmHWM:") - before);
    return 0;
}

// Loads the file a number of times, for a profiler to watch the load alone.
int LoadRepeated(const char* file, int times)
{
    std::size_t states = 0;
    for (int i = 0; i < times; ++i) {
        Generator g;
        g.Read(file);
        states += g.Size();
    }
    std::printf("%zu states\n", states);
    return 0;
}

// The held memory of a load and of the same automaton in OpenFst, in bytes, from a fresh
// process; false when it failed.
bool HeldBytes(const std::string& file, const std::string& fstFile, const std::string& namesFile,
               double& generator, double& vectorFst)
{
    const std::string out = RunFresh({"token_io", "--held", file, fstFile, namesFile});
    return std::sscanf(out.c_str(), "%lf %lf", &generator, &vectorFst) == 2;
}

void CompareGenerators(const std::string& dir, int runs, long largest)
{
    std::printf("\n%-8s %-6s %8s %9s %9s %7s %9s %7s %9s %7s %7s %9s %7s %9s %7s %7s %7s %7s %7s\n", "trans",
                "states", "MiB", "pass s", "pugi s", "/pugi", "str s", "/pugi", "load s", "/pass", "/str", "ns/trans",
                "write s", "plain s", "/plain", "walk s", "loaded", "random", "desc");
    std::vector<std::string> memory;
    for (long n = 10000; n <= largest; n *= 10) {
        for (bool names : {false, true}) {
            const std::string file = dir + "/kelnora_token_io_" + (names ? "named" : "index") + ".otx";
            const std::string plainFile = dir + "/kelnora_token_io_plain.otx";
            const std::string fstFile = dir + "/kelnora_token_io.fst";
            const std::string namesFile = names ? dir + "/kelnora_token_io.syms" : std::string();
            Plain plain;
            double writeTime = 0, plainTime = 0, walkTime = 0;
            {
                Generator g = RandomGenerator(n, names, plain);
                writeTime = Best(runs, [&] { g.Write(file); });
                // A relation built in random order has its nodes all over memory: the walk
                // alone, which the writer cannot avoid.
                Idx sum = 0;
                walkTime = Best(runs, [&] {
                    for (const Transition& t : g.TransRel().Elements())
                        sum += t.X2;
                });
                if (sum == 0)
                    std::printf("empty relation\n");
            }
            plainTime = Best(runs, [&] { WritePlain(plain, plainFile); });
            if (!SameBytes(file, plainFile))
                std::printf("the plain writer wrote other bytes than the generator\n");
            const double size = FileMiB(file);
            // Taken in turns, so that both see the same load of the machine. A small file
            // takes more turns: one read of it lasts less than a millisecond, and a few
            // turns leave its best time to chance.
            const int turns = runs * int(std::min(100L, std::max(1L, 1000000L / n)));
            long long ours = 0, xml = 0, strings = 0;
            double passTime = 1e300, xmlTime = 1e300, stringTime = 1e300;
            for (int i = 0; i < turns; ++i) {
                passTime = std::min(passTime, Best(1, [&] { ours = TokenSum(file); }));
                xmlTime = std::min(xmlTime, Best(1, [&] { xml = XmlSum(file); }));
                stringTime = std::min(stringTime, Best(1, [&] { strings = TokenStringSum(file); }));
            }
            if (ours != xml || strings != xml)
                std::printf("checksums differ: %lld and %lld against pugixml's %lld\n", ours, strings, xml);
            // The load alone: each generator is freed after the clock stopped.
            double loadTime = 1e300;
            for (int i = 0; i < turns; ++i) {
                auto g = std::make_unique<Generator>();
                loadTime = std::min(loadTime, Best(1, [&] { g->Read(file); }));
            }
            // The write of the same generator built in another order, which must give the
            // plain writer's bytes.
            const std::string orderFile = plainFile + ".order";
            auto orderedWrite = [&](const Generator& g) {
                const double time = Best(runs, [&] { g.Write(orderFile); });
                if (!SameBytes(orderFile, plainFile))
                    std::printf("a generator built in another order wrote other bytes\n");
                std::remove(orderFile.c_str());
                return time;
            };
            // A loaded generator has its nodes in order, as a user's generators mostly do.
            double loadedWriteTime = 0;
            {
                Generator g;
                g.Read(file);
                loadedWriteTime = orderedWrite(g);
                WriteFst(g, fstFile, namesFile);
            }
            const double randomWriteTime = orderedWrite(Rebuilt(plain, names, false));
            const double descendingWriteTime = orderedWrite(Rebuilt(plain, names, true));
            std::printf("%-8ld %-6s %8.2f %9.4f %9.4f %7.2f %9.4f %7.2f %9.4f %7.2f %7.2f %9.1f %7.4f %9.4f %7.2f %7.4f "
                        "%7.2f %7.2f %7.2f\n",
                        n, names ? "named" : "index", size, passTime, xmlTime, passTime / xmlTime, stringTime,
                        stringTime / xmlTime, loadTime, loadTime / passTime, loadTime / stringTime,
                        1e9 * loadTime / double(n), writeTime, plainTime, writeTime / plainTime, walkTime,
                        loadedWriteTime / plainTime, randomWriteTime / plainTime, descendingWriteTime / plainTime);
            std::fflush(stdout);

            double held = 0, vectorFst = 0;
            if (!HeldBytes(file, fstFile, namesFile, held, vectorFst))
                std::printf("the held memory could not be counted\n");
            const double peak = double(LoadPeakKiB(file)) / 1024, heldMiB = held / (1024 * 1024);
            char row[256];
            std::snprintf(row, sizeof row, "%-8ld %-6s %8.2f %8.2f %8.1f %8.1f %7.2f %8.2f %7.2f %9.2f %7.2f\n", n,
                          names ? "named" : "index", size, heldMiB, held / double(n), vectorFst / double(n),
                          held / vectorFst, peak, peak / size, heldMiB + size, peak / (heldMiB + size));
            memory.push_back(row);
            std::remove(fstFile.c_str());
            if (names)
                std::remove(namesFile.c_str());
            if (!std::getenv("KEEP")) {
                std::remove(file.c_str());
                std::remove(plainFile.c_str());
            }
        }
    }
    std::printf("\n%-8s %-6s %8s %8s %8s %8s %7s %8s %7s %9s %7s\n", "trans", "states", "MiB", "held MiB", "B/trans",
                "fst B/tr", "/fst", "peak MiB", "/MiB", "held+file", "/sum");
    for (const std::string& row : memory)
        std::fputs(row.c_str(), stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--load-peak") == 0)
        return LoadPeak(argv[2]);
    if (argc == 5 && std::strcmp(argv[1], "--held") == 0)
        return Held(argv[2], argv[3], argv[4]);
    if (argc == 4 && std::strcmp(argv[1], "--load") == 0)
        return LoadRepeated(argv[2], std::max(1, std::atoi(argv[3])));
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 64.0;
    const std::string dir = argc > 2 ? argv[2] : "/tmp";
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    const long largest = argc > 4 ? std::atol(argv[4]) : 1000000L;
    const std::string file = dir + "/kelnora_token_io.otx";
    const std::string copy = dir + "/kelnora_token_io.copy";
    const std::size_t target = std::size_t(megabytes * 1024 * 1024);

    auto start = Clock::now();
    long records = 0;
    {
        TokenWriter tw(file);
        tw.WriteBegin("Bench");
        // Estimate the size from one record so the loop needs no file size queries.
        TokenWriter probe(TokenWriter::String);
        WriteRecord(probe, 1000000);
        const std::size_t recordSize = probe.Str().size();
        for (; std::size_t(records) * recordSize < target; ++records)
            WriteRecord(tw, records);
        tw.WriteEnd("Bench");
        tw.Close();
    }
    const double writeTime = Seconds(start);
    std::ifstream sizeProbe(file, std::ios::binary | std::ios::ate);
    const double size = double(sizeProbe.tellg()) / (1024 * 1024);

    start = Clock::now();
    long tokens = 0;
    {
        TokenReader tr(file);
        tr.ReadBegin("Bench");
        while (!tr.Eos("Bench")) {
            tr.ReadBegin("Record");
            tr.ReadOption();
            tr.ReadBegin("TransRel");
            while (!tr.Eos("TransRel")) {
                tr.ReadString();
                tr.ReadString();
                tr.ReadInteger();
                tokens += 3;
            }
            tr.ReadEnd("TransRel");
            tr.ReadEnd("Record");
        }
        tr.ReadEnd("Bench");
    }
    const double readTime = Seconds(start);

    start = Clock::now();
    std::vector<char> buffer(1 << 20);
    {
        std::ifstream in(file, std::ios::binary);
        std::ofstream out(copy, std::ios::binary);
        while (in.read(buffer.data(), std::streamsize(buffer.size())) || in.gcount() > 0)
            out.write(buffer.data(), in.gcount());
    }
    const double copyTime = Seconds(start);
    start = Clock::now();
    {
        std::ifstream in(file, std::ios::binary);
        while (in.read(buffer.data(), std::streamsize(buffer.size())) || in.gcount() > 0) {
        }
    }
    const double plainReadTime = Seconds(start);
    if (!std::getenv("KEEP")) std::remove(file.c_str());
    std::remove(copy.c_str());

    std::printf("file: %.1f MiB, %ld records, %ld tokens read\n", size, records, tokens);
    std::printf("write: %7.1f MB/s (%.3f s)   plain ofstream copy: %7.1f MB/s (%.3f s)\n",
                size / writeTime, writeTime, size / copyTime, copyTime);
    std::printf("read:  %7.1f MB/s (%.3f s)   plain ifstream read: %7.1f MB/s (%.3f s)\n",
                size / readTime, readTime, size / plainReadTime, plainReadTime);
    CompareGenerators(dir, runs, largest);
    return 0;
}
