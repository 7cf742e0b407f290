/*
 * Checks the built help collection against the code. It reads HTML pages and the help project file
 * as text, extracts strings with regular expressions, and checks that links resolve and that the
 * Reference page and its subpages link each other. It also runs the Lua examples embedded in the
 * pages through the interpreter. The nonblocking page's Lua function is compared with a direct C++
 * fixpoint computation on random plants and specifications, each automaton built both as tables
 * and as a library system. Tests load the registry and reset the global Lua state before running
 * code.
 */
#include "luaorvane/luafunctiondefinition.h"
#include "luaorvane/luastate.h"

#include "orvane/base/exception.h"
#include "orvane/base/registry.h"
#include "orvane/gen/reachability.h"
#include "orvane/gen/synthesis.h"
#include "orvane/gen/system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <sstream>

using namespace orvane;
namespace fs = std::filesystem;

namespace {

// The built doc folder is a sibling of KEL_BIN_DIR, one level up from it.
const fs::path kDocDir = fs::path(KEL_BIN_DIR).parent_path() / "doc";

std::string ReadText(const fs::path& file)
{
    // Binary mode keeps the bytes unchanged; a file that cannot be opened yields an empty string.
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Matches(const std::string& text, const std::regex& pattern)
{
    std::vector<std::string> found;
    // Collects capture group 1 of each non-overlapping match in order of appearance, so every
    // pattern passed here needs at least one group.
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
        found.push_back((*it)[1]);
    return found;
}

std::vector<fs::path> HelpPages()
{
    std::vector<fs::path> pages;
    // Only the top doc folder and its reference subfolder are scanned, neither recursively;
    // directory_iterator throws if either is missing.
    for (const fs::path& dir : {kDocDir, kDocDir / "reference"})
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().extension() == ".html")
                pages.push_back(entry.path());
    return pages;
}

// Whether "page#anchor" (relative to from's folder) names a page of the collection and,
// with an anchor, a place in it.
::testing::AssertionResult Resolves(const fs::path& from, const std::string& link)
{
    // For "reference/Trim.html#usage" the file part is "reference/Trim.html", resolved from from's
    // folder, and the anchor is "usage"; a bare "#usage" leaves the file empty so the page itself
    // is searched, and without '#' substr takes the whole link.
    const std::size_t hash = link.find('#');
    const std::string file = link.substr(0, hash);
    const fs::path target = file.empty() ? from : (from.parent_path() / file).lexically_normal();
    if (!fs::exists(target))
        return ::testing::AssertionFailure() << from.filename() << " links to missing " << link;
    if (hash != std::string::npos) {
        const std::string anchor = link.substr(hash + 1);
        const std::string text = ReadText(target);
        // Only the double-quoted forms name="anchor" and id="anchor" count, found as plain text
        // anywhere in the target.
        if (text.find("name=\"" + anchor + "\"") == std::string::npos &&
            text.find("id=\"" + anchor + "\"") == std::string::npos)
            return ::testing::AssertionFailure() << from.filename() << " links to " << link << ", which has no such place";
    }
    return ::testing::AssertionSuccess();
}

std::string Unescape(std::string text)
{
    // &amp; comes last, so "&amp;lt;" becomes the text "&lt;" and not "<". Each search resumes one
    // past the replacement, so the inserted character is not scanned again as the start of the
    // same entity.
    for (const auto& [entity, c] : std::vector<std::pair<std::string, std::string>>{
             {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}})
        for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
            text.replace(at, entity.size(), c);
    return text;
}

} // namespace

// Every link of every page, and every entry of the help project, leads to a page of the
// collection; every page is in the project's files, so that the collection holds it.
TEST(HelpPages, EveryLinkResolves)
{
    // The project file names each page in a file element; those paths, relative to the doc folder,
    // form the set that every page must belong to.
    const std::string project = ReadText(kDocDir / "kelnora.qhp");
    const std::vector<std::string> files = Matches(project, std::regex("<file>([^<]+)</file>"));
    const std::set<std::string> listed(files.begin(), files.end());
    const std::regex href("href=\"([^\"]+)\"");
    for (const fs::path& page : HelpPages()) {
        // generic_string gives forward slashes on every platform, so the comparison with the
        // project's entries does not depend on the path separator.
        const std::string relative = fs::relative(page, kDocDir).generic_string();
        EXPECT_TRUE(listed.count(relative)) << relative << " is not in the help project";
        for (const std::string& link : Matches(ReadText(page), href)) {
            // A link containing :// fails as external and is still passed to Resolves, which then
            // also reports it as missing.
            EXPECT_EQ(link.find("://"), std::string::npos) << relative << " links outside the help: " << link;
            EXPECT_TRUE(Resolves(page, link));
        }
    }
    // The project's ref attributes resolve from the project file's own folder, which is the doc
    // folder itself.
    for (const std::string& ref : Matches(project, std::regex("ref=\"([^\"]+)\"")))
        EXPECT_TRUE(Resolves(kDocDir / "kelnora.qhp", ref));
}

// The Reference page links each reference page, and each leads back to it.
TEST(HelpPages, ReferencePageLinksEveryReferencePage)
{
    // Only hrefs starting with reference/ count, and duplicates collapse in the set.
    const std::vector<std::string> links =
        Matches(ReadText(kDocDir / "kelnora_reference.html"), std::regex("href=\"(reference/[^\"]+)\""));
    const std::set<std::string> linked(links.begin(), links.end());
    int pages = 0;
    for (const auto& entry : fs::directory_iterator(kDocDir / "reference")) {
        ++pages;
        const std::string name = "reference/" + entry.path().filename().string();
        EXPECT_TRUE(linked.count(name)) << name;
        EXPECT_NE(ReadText(entry.path()).find("href=\"../kelnora_reference.html\""), std::string::npos) << name;
    }
    // Every folder entry counts, HTML or not; with each one linked, equal counts mean no link
    // names a reference page that does not exist.
    EXPECT_EQ(std::size_t(pages), linked.size());
}

// The example of "Writing a Lua function" runs as the page says: as a function with the
// signature n Integer In, B System Out, and from the console.
TEST(HelpPages, LuaPageExampleRuns)
{
    // Loads the registry from the source tree's data file before any Lua state or function objects
    // are used.
    LoadRegistry(std::string(KEL_SOURCE_DIR) + "/data/liborvane.rti");
    const std::string page = ReadText(fs::path(KEL_SOURCE_DIR) / "doc" / "kelnora_lua.html");
    // Reads the source copy of the page; the capture stops at the first '<', so the example may
    // hold no literal markup, only the entities that Unescape reverses.
    const std::vector<std::string> code =
        Matches(page, std::regex("<pre id=\"buffer-example\">([^<]*)</pre>"));
    ASSERT_EQ(code.size(), 1u);

    LuaFunctionDefinition definition("Buffer");
    definition.LuaCode(Unescape(code.front()));
    // Parameter 0 is the In count n and parameter 1 the Out system B; the test sets and reads them
    // by these positions.
    Signature signature("Places");
    signature.Append("n", "Integer", Parameter::In);
    signature.Append("B", "System", Parameter::Out);
    definition.AppendVariant(signature);
    // Clears Lua globals left by earlier tests before the function is created and run.
    LuaState::G()->Reset();
    std::unique_ptr<Function> call(definition.NewFunction());
    call->Variant(0);
    Integer places(3);
    call->ParamValue(0, &places);
    // After AllocateValues and Execute, parameter 1 holds the Out system that is checked below.
    call->AllocateValues();
    call->Execute();
    const auto* buffer = dynamic_cast<const System*>(call->ParamValue(1));
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->Size(), 4u);
    EXPECT_EQ(buffer->TransRelSize(), 6u);
    EXPECT_TRUE(buffer->ExistsInitState(buffer->StateIndex("B0")));
    EXPECT_TRUE(buffer->Controllable("alpha_2"));
    EXPECT_FALSE(buffer->Controllable("beta_1"));

    // The console's line of the page, and the failure it explains for a plain generator.
    LuaState::G()->Execute("assert(Buffer(2):Size() == 3)");
    // Setting an event flag on a plain Generator must throw an orvane Exception whose text names
    // the missing member; returning normally is itself a failure.
    try {
        LuaState::G()->Execute("orvane.Generator():SetControllable('a')");
        ADD_FAILURE() << "a generator took an event flag";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("event flag is no member of Generator"), std::string::npos) << e.what();
    }
}

// The answers of "Writing a Lua function" on indices and names, vectors, parameter types
// and the results of a composition: each example of the page runs as it stands.
TEST(HelpPages, LuaPageAnswersRun)
{
    LoadRegistry(std::string(KEL_SOURCE_DIR) + "/data/liborvane.rti");
    const std::string page = ReadText(fs::path(KEL_SOURCE_DIR) / "doc" / "kelnora_lua.html");
    // Exactly four example blocks are expected. Each runs in a freshly reset state, so no example
    // can rely on another's globals, and an Exception is reported together with the example's text
    // without ending the loop.
    const std::vector<std::string> examples = Matches(page, std::regex("<pre class=\"example\">([^<]*)</pre>"));
    ASSERT_EQ(examples.size(), 4u);
    for (const std::string& example : examples) {
        LuaState::G()->Reset();
        try {
            LuaState::G()->Execute(Unescape(example));
        } catch (const Exception& e) {
            ADD_FAILURE() << e.what() << "\nin\n" << example;
        }
    }
}

namespace {

// A deterministic automaton by its tables: states 1..n, 1 initial.
struct Automaton {
    // States are numbered from 1, and state 1 is always the initial one.
    int mStates = 0;
    std::vector<std::string> mEvents;
    // Keyed by state and event, so each pair has at most one successor; a missing key means the
    // event is not enabled there.
    std::map<std::pair<int, std::string>, int> mNext;
    std::set<int> mMarked;

    // Builds the same automaton in a library generator, naming state x as prefix plus x. Events go
    // in first so transitions can name them, and every event in mEvents is inserted even if no
    // transition uses it.
    template <class G> void Fill(G& g, const std::string& prefix) const
    {
        for (const std::string& ev : mEvents)
            g.InsEvent(ev);
        for (int x = 1; x <= mStates; ++x)
            g.InsState(prefix + std::to_string(x));
        g.SetInitState(prefix + "1");
        for (int x : mMarked)
            g.SetMarkedState(prefix + std::to_string(x));
        for (const auto& [from, to] : mNext)
            g.SetTransition(prefix + std::to_string(from.first), from.second, prefix + std::to_string(to));
    }
};

Automaton RandomAutomaton(std::mt19937& random, int states, const std::vector<std::string>& events, int density)
{
    Automaton a;
    a.mStates = states;
    a.mEvents = events;
    for (int x = 1; x <= states; ++x) {
        if (random() % 5 < 4)
            a.mMarked.insert(x);
        for (const std::string& ev : events)
            if (int(random() % 100) < density)
                a.mNext[{x, ev}] = int(random() % unsigned(states)) + 1;
    }
    return a;
}

using Pair = std::pair<int, int>;

// The successor of a pair of plant and specification states, where the specification
// follows only the events of its alphabet.
std::optional<Pair> Next(const Automaton& plant, const Automaton& spec, Pair q, const std::string& ev)
{
    // An event the plant cannot do has no successor. An event outside the specification's
    // alphabet, such as u when the specification knows only a, moves the plant alone while
    // q.second stays.
    const auto p = plant.mNext.find({q.first, ev});
    if (p == plant.mNext.end())
        return std::nullopt;
    if (std::find(spec.mEvents.begin(), spec.mEvents.end(), ev) == spec.mEvents.end())
        return Pair{p->second, q.second};
    const auto s = spec.mNext.find({q.second, ev});
    if (s == spec.mNext.end())
        return std::nullopt;
    return Pair{p->second, s->second};
}

// The supremal controllable and nonblocking supervisor as the textbook computes it on the
// pairs of states: drop the pairs where the plant does an uncontrollable event the good
// pairs do not follow, then those that reach no marked pair or are not reached, until
// nothing goes.
std::set<Pair> ReferenceSupervisor(const Automaton& plant, const Automaton& spec, const std::set<std::string>& uncontrollable)
{
    // The first pass collects every pair reachable from (1,1) in the synchronous product, depth
    // first.
    std::set<Pair> good{{1, 1}};
    for (std::vector<Pair> todo{{1, 1}}; !todo.empty();) {
        const Pair q = todo.back();
        todo.pop_back();
        for (const std::string& ev : plant.mEvents)
            if (const auto r = Next(plant, spec, q, ev); r && good.insert(*r).second)
                todo.push_back(*r);
    }
    // Each round removes the pairs that break controllability, then keeps only pairs that are both
    // coaccessible and accessible within what is left; rounds repeat while anything was removed,
    // since each removal can make more pairs bad.
    for (bool changed = true; changed;) {
        changed = false;
        for (auto it = good.begin(); it != good.end();) {
            bool bad = false;
            for (const std::string& ev : uncontrollable) {
                // An uncontrollable event the plant cannot do here is no concern; one it can do
                // must lead to a pair still in good, and a specification that refuses it (Next
                // gives nullopt) makes the pair bad.
                if (!plant.mNext.count({it->first, ev}))
                    continue;
                const auto r = Next(plant, spec, *it, ev);
                bad = bad || !r || !good.count(*r);
            }
            // Because pairs are erased during the sweep, later pairs of the same sweep already see
            // the smaller set.
            it = bad ? good.erase(it) : std::next(it);
            changed = changed || bad;
        }
        std::set<Pair> coaccessible;
        for (const Pair& q : good)
            if (plant.mMarked.count(q.first) && spec.mMarked.count(q.second))
                coaccessible.insert(q);
        // Grows backward from the marked pairs until nothing is added; the insert in the condition
        // always succeeds because q was just checked absent, so grew becomes true.
        for (bool grew = true; grew;) {
            grew = false;
            for (const Pair& q : good)
                for (const std::string& ev : plant.mEvents)
                    if (const auto r = Next(plant, spec, q, ev); r && coaccessible.count(*r) && !coaccessible.count(q))
                        grew = coaccessible.insert(q).second;
        }
        std::set<Pair> accessible;
        // If (1,1) cannot reach a marked pair, accessible stays empty and so does the result.
        if (coaccessible.count({1, 1}))
            accessible.insert({1, 1});
        for (std::vector<Pair> todo(accessible.begin(), accessible.end()); !todo.empty();) {
            const Pair q = todo.back();
            todo.pop_back();
            for (const std::string& ev : plant.mEvents)
                if (const auto r = Next(plant, spec, q, ev); r && coaccessible.count(*r) && accessible.insert(*r).second)
                    todo.push_back(*r);
        }
        // accessible is a subset of good, so a size difference means pairs were dropped in this
        // round.
        changed = changed || accessible.size() != good.size();
        good = accessible;
    }
    return good;
}

// Whether sup is the reference supervisor up to the names of its states: from the initial
// states on, each state of sup stands for one good pair, with the same events, the same
// successors and the same marking.
::testing::AssertionResult SameSupervisor(const System& sup, const std::set<Pair>& good, const Automaton& plant,
                                          const Automaton& spec)
{
    if (sup.Size() != good.size())
        return ::testing::AssertionFailure() << sup.Size() << " states instead of " << good.size();
    if (good.empty())
        return ::testing::AssertionSuccess();
    if (sup.InitStates().Size() != 1)
        return ::testing::AssertionFailure() << sup.InitStates().Size() << " initial states";
    // Walks sup from its initial state and maps each state reached to the pair it stands for; a
    // state reached again must map to the same pair.
    std::map<Idx, Pair> pairs{{*sup.InitStates().Begin(), {1, 1}}};
    for (std::vector<Idx> todo{*sup.InitStates().Begin()}; !todo.empty();) {
        const Idx x = todo.back();
        todo.pop_back();
        const Pair q = pairs.at(x);
        if (sup.ExistsMarkedState(x) != (plant.mMarked.count(q.first) && spec.mMarked.count(q.second)))
            return ::testing::AssertionFailure() << "marking of " << sup.SStr(x);
        for (const std::string& ev : plant.mEvents) {
            const auto r = Next(plant, spec, q, ev);
            const bool expected = r && good.count(*r);
            const Idx e = sup.EventIndex(ev);
            // An index of 0, or an event that sup lacks, gives an empty successor set, as for a
            // disabled event.
            const StateSet next = e && sup.ExistsEvent(e) ? sup.SuccessorStates(x, e) : StateSet();
            // Exactly one successor is required where the reference enables the event, and none
            // elsewhere.
            if (next.Size() != (expected ? 1u : 0u))
                return ::testing::AssertionFailure() << sup.SStr(x) << " " << ev << ": " << next.Size() << " successors";
            if (!expected)
                continue;
            const Idx y = *next.Begin();
            const auto [at, fresh] = pairs.insert({y, *r});
            if (!fresh && at->second != *r)
                return ::testing::AssertionFailure() << sup.SStr(y) << " stands for two pairs";
            if (fresh)
                todo.push_back(y);
        }
    }
    // Since sup.Size() equals good.size(), reaching that many states means every state of sup was
    // visited.
    if (pairs.size() != good.size())
        return ::testing::AssertionFailure() << pairs.size() << " states reached instead of " << good.size();
    return ::testing::AssertionSuccess();
}

// The page's Lua function as a function of the project with the signature the page gives it.
std::unique_ptr<LuaFunctionDefinition> NonblockingFunction()
{
    // A missing or repeated code block fails the test through EXPECT_EQ, but a definition is still
    // returned, with empty code when no block was found.
    const std::string page = ReadText(fs::path(KEL_SOURCE_DIR) / "doc" / "kelnora_nonblocking.html");
    const std::vector<std::string> code = Matches(page, std::regex("<pre id=\"nonblocking-code\">([^<]*)</pre>"));
    EXPECT_EQ(code.size(), 1u);
    auto definition = std::make_unique<LuaFunctionDefinition>("SupConNonblocking");
    definition->LuaCode(code.empty() ? std::string() : Unescape(code.front()));
    // Plant and Spec are parameters 0 and 1 and Sup is parameter 2, the positions RunNonblocking
    // binds.
    Signature signature("Nonblocking");
    signature.Append("Plant", "System", Parameter::In);
    signature.Append("Spec", "Generator", Parameter::In);
    signature.Append("Sup", "System", Parameter::Out);
    definition->AppendVariant(signature);
    return definition;
}

System RunNonblocking(const LuaFunctionDefinition& definition, System& plant, Generator& spec)
{
    std::unique_ptr<Function> call(definition.NewFunction());
    call->Variant(0);
    call->ParamValue(0, &plant);
    call->ParamValue(1, &spec);
    call->AllocateValues();
    call->Execute();
    const auto* sup = dynamic_cast<const System*>(call->ParamValue(2));
    // When the Out parameter is no System, an empty System is returned, which passes
    // SameSupervisor only when good is empty.
    return sup ? *sup : System();
}

} // namespace

// The page's function agrees with the textbook's fixpoint on random plants and
// specifications, among them ones where SupConClosed blocks and Trim of its result is not
// controllable.
TEST(HelpPages, NonblockingPageCodeIsTheFixpoint)
{
    LoadRegistry(std::string(KEL_SOURCE_DIR) + "/data/liborvane.rti");
    LuaState::G()->Reset();
    const std::unique_ptr<LuaFunctionDefinition> definition = NonblockingFunction();
    const std::vector<std::string> events{"a", "b", "c", "u", "v"};
    const std::set<std::string> uncontrollable{"u", "v"};
    // The fixed seed 66 makes the 300 cases the same in every run, so the bounds checked at the
    // end hold for this sequence of draws.
    std::mt19937 random(66);
    int blocking = 0, trimNotControllable = 0, empty = 0;
    for (int n = 0; n < 300; ++n) {
        SCOPED_TRACE(n);
        // Plants have 2 to 7 states over all five events. The specification has 1 to 4 states over
        // a random subset, each event kept with chance 2 in 3, so some events are left
        // unrestricted by it.
        Automaton plant = RandomAutomaton(random, 2 + int(random() % 6), events, 45);
        std::vector<std::string> specEvents;
        for (const std::string& ev : events)
            if (random() % 3 != 0)
                specEvents.push_back(ev);
        Automaton spec = RandomAutomaton(random, 1 + int(random() % 4), specEvents, 55);
        System p;
        plant.Fill(p, "p");
        // a, b and c become controllable and u and v stay uncontrollable, matching the set given
        // to the reference.
        for (const std::string& ev : events)
            if (!uncontrollable.count(ev))
                p.SetControllable(ev);
        Generator s;
        spec.Fill(s, "s");

        const std::set<Pair> good = ReferenceSupervisor(plant, spec, uncontrollable);
        const System sup = RunNonblocking(*definition, p, s);
        ASSERT_TRUE(SameSupervisor(sup, good, plant, spec));
        EXPECT_TRUE(IsTrim(sup));
        EXPECT_TRUE(IsControllable(p, sup));

        // SupConClosed ignores blocking; the counters record cases where its result is not trim
        // and where trimming it loses controllability.
        System closed;
        SupConClosed(p, s, closed);
        if (!IsTrim(closed)) {
            ++blocking;
            Generator trimmed;
            Trim(closed, trimmed);
            trimNotControllable += !IsControllable(p, trimmed);
        }
        empty += good.empty();
    }
    // The cases reach what the page is about.
    EXPECT_GT(blocking, 30);
    EXPECT_GT(trimNotControllable, 5);
    EXPECT_GT(empty, 5);
    EXPECT_LT(empty, 250);
}

// The page's example on the small factory with Machine1's breakdown of the generator page:
// the sizes and answers the page tells, before and after the repair; and the sizes of the
// Script tab page's example of Minimal Realisation.
TEST(HelpPages, NonblockingPageExampleTellsTheSizes)
{
    LoadRegistry(std::string(KEL_SOURCE_DIR) + "/data/liborvane.rti");
    LuaState::G()->Reset();
    // Executing the page's code defines SupConNonblocking as a Lua global, which the script below
    // calls.
    LuaState::G()->Execute(NonblockingFunction()->LuaCode());
    // Machine1's Down state is unmarked and has no way out, so the closed-loop supervisor has 8
    // states, keeps 6 after trimming and is then not controllable, while the nonblocking
    // supervisor keeps only 1. Adding a controllable repair from Down to Idle makes the
    // closed-loop result trim, and both supervisors then have 8 states. Projected onto the two
    // starts, the plant has 4 states that minimise to 1.
    LuaState::G()->Execute(R"(
        local function machine(k)
          local m = orvane.System()
          m:InsEvent("alpha_" .. k) m:SetControllable("alpha_" .. k) m:InsEvent("beta_" .. k)
          m:InsState("Idle") m:InsState("Busy") m:SetInitState("Idle") m:SetMarkedState("Idle")
          m:SetTransition("Idle", "alpha_" .. k, "Busy") m:SetTransition("Busy", "beta_" .. k, "Idle")
          return m
        end
        local buffer = orvane.System()
        buffer:InsEvent("beta_1") buffer:InsEvent("alpha_2") buffer:SetControllable("alpha_2")
        buffer:InsState("Empty") buffer:InsState("Full") buffer:SetInitState("Empty") buffer:SetMarkedState("Empty")
        buffer:SetTransition("Empty", "beta_1", "Full") buffer:SetTransition("Full", "alpha_2", "Empty")
        local m1 = machine(1)
        m1:InsState("Down") m1:InsEvent("fail_1") m1:SetTransition("Busy", "fail_1", "Down")
        local p = orvane.Parallel(m1, machine(2))
        local sup = orvane.SupConClosed(p, buffer)
        local nb = SupConNonblocking(p, buffer)
        local tell = table.concat({sup:Size(), orvane.Trim(sup):Size(), nb:Size()}, " ")
        assert(tell == "8 6 1", tell)
        assert(not orvane.IsTrim(sup) and not orvane.IsControllable(p, orvane.Trim(sup)))
        assert(orvane.IsTrim(nb) and orvane.IsControllable(p, nb))

        m1:InsEvent("repair_1") m1:SetControllable("repair_1") m1:SetTransition("Down", "repair_1", "Idle")
        p = orvane.Parallel(m1, machine(2))
        sup = orvane.SupConClosed(p, buffer)
        nb = SupConNonblocking(p, buffer)
        assert(orvane.IsTrim(sup) and sup:Size() == nb:Size() and nb:Size() == 8, sup:Size() .. " " .. nb:Size())

        -- The Script tab's example of Minimal Realisation: the plant seen through its starts.
        local starts = orvane.Alphabet() starts:Insert("alpha_1") starts:Insert("alpha_2")
        local seen = orvane.Project(orvane.Parallel(machine(1), machine(2)), starts)
        assert(seen:Size() == 4 and orvane.StateMin(seen):Size() == 1, seen:Size())
    )");
}
