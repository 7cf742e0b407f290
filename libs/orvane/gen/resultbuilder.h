#pragma once

#include "automaton.h"
#include "vgenerator.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvane {

// Builds the result of an algorithm privately and hands it over only at the end, so that
// a failure or a break leaves the result parameter as it was. The new generator has the
// class, the event symbol table and the state-name option of the result parameter.
class ResultBuilder {
public:
    explicit ResultBuilder(const vGenerator& result);

    vGenerator& Generator() { return *mpResult; }
    bool NamesOn() const { return mpResult->StateNamesEnabled(); }
    // The alphabet, ascending; each event takes its attribute from the first source that
    // has the event and an attribute of the result's kind.
    void Alphabet(const std::vector<Idx>& events, const std::vector<const vGenerator*>& sources);
    // The states of a that keep marks (all when keep is null) as 1, 2, ... in their order,
    // named by name(q) when names are on and name is given; events are positions in events.
    void Write(const Automaton& a, const std::vector<Idx>& events, const std::vector<char>* keep,
               const std::function<std::string(std::uint32_t)>& name);
    // States 1 .. n named name(q - 1), when names are on.
    void Names(std::uint32_t n, const std::function<std::string(std::uint32_t)>& name);
    // The states of g that keep marks, with their indices, names and attributes.
    void WriteRestricted(const vGenerator& g, const CompactGenerator& c, const std::vector<char>& keep);
    // Moves the result into the parameter; result keeps its name.
    void Commit(vGenerator& result);

private:
    void Name(Idx x, const std::string& name);

    std::unique_ptr<vGenerator> mpResult;
};

// Writes an automaton into a generator as an algorithm finds it, through the building
// members of Automaton: states become 1, 2, ... in the order added, and the edges of a
// state go in when it ends. Elements go in as ascending runs of a bounded batch, so that
// every set is built in linear time and neither an automaton nor a copy of all elements
// is kept in between. Events are positions in events; Finish writes what is pending.
class ResultStream {
public:
    ResultStream(vGenerator& g, const std::vector<Idx>& events) : mG(g), mEvents(events) {}

    std::uint32_t AddState(bool marked);
    void AddEdge(std::uint32_t ev, std::uint32_t to) { mEdges.push_back({ev, to}); }
    void EndState();
    void AddInitState(std::uint32_t q) { mInit.push_back(Idx(q) + 1); }
    void Finish();

private:
    static constexpr std::size_t kBatch = 1024;

    vGenerator& mG;
    const std::vector<Idx>& mEvents;
    std::vector<Automaton::Edge> mEdges;
    std::vector<Idx> mStates, mMarked, mInit;
    std::vector<Transition> mTransitions;
    Idx mSize = 0;
    Idx mEnded = 0;
};

// The events of the generators' alphabets, ascending.
std::vector<Idx> UnionAlphabet(const std::vector<const vGenerator*>& generators);
// Throws 67 naming whoami when the generators use different event symbol tables.
void CheckSymbolTables(const std::string& whoami, const std::vector<const vGenerator*>& generators);
// Runs body; an exhausted memory becomes an orvane::Exception naming whoami.
void RunGuarded(const std::string& whoami, const std::function<void()>& body);

} // namespace orvane
