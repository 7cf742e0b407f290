#include "statemin.h"
#include "resultbuilder.h"

#include "orvane/base/consoleout.h"
#include "orvane/base/exception.h"

#include <memory>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace orvane {

namespace {

// Hopcroft's partition refinement on the generator completed by a sink state for the
// missing transitions. The sink starts in a block of its own, so that a missing
// transition never counts as one into a dead state: the generated language is kept.
// Returns the block of each of the n states.
std::vector<std::size_t> Classes(const vGenerator& g, const std::vector<Idx>& states,
                                 const std::vector<std::vector<std::pair<Idx, std::size_t>>>& successors)
{
    const std::size_t n = states.size();
    const std::size_t sink = n;
    const std::size_t total = n + 1;
    std::vector<Idx> events(g.Alphabet().Elements().begin(), g.Alphabet().Elements().end());
    const std::size_t k = events.size();
    std::unordered_map<Idx, std::size_t> eventPosition;
    for (std::size_t e = 0; e < k; ++e)
        eventPosition.emplace(events[e], e);

    // The complete transition function and its inverse, as arrays indexed by state * k + event.
    std::vector<std::size_t> next(total * k, sink);
    for (std::size_t q = 0; q < n; ++q) {
        for (const auto& [ev, succ] : successors[q])
            next[q * k + eventPosition.at(ev)] = succ;
    }
    std::vector<std::size_t> predStart(total * k + 1, 0);
    for (std::size_t q = 0; q < total; ++q) {
        for (std::size_t e = 0; e < k; ++e)
            ++predStart[next[q * k + e] * k + e + 1];
    }
    for (std::size_t i = 1; i < predStart.size(); ++i)
        predStart[i] += predStart[i - 1];
    std::vector<std::size_t> preds(predStart.back());
    {
        std::vector<std::size_t> fill(predStart.begin(), predStart.end() - 1);
        for (std::size_t q = 0; q < total; ++q) {
            for (std::size_t e = 0; e < k; ++e)
                preds[fill[next[q * k + e] * k + e]++] = q;
        }
    }

    // Blocks are ranges of one permutation of the states; the marked states of a block
    // are gathered at its front.
    struct Block {
        std::size_t mFirst, mEnd, mMarked;
    };
    std::vector<Block> blocks;
    std::vector<std::size_t> elements, location(total), block(total);
    for (int kind = 0; kind < 3; ++kind) {
        std::size_t first = elements.size();
        for (std::size_t q = 0; q < total; ++q) {
            int of = q == sink ? 2 : g.ExistsMarkedState(states[q]) ? 1 : 0;
            if (of != kind)
                continue;
            location[q] = elements.size();
            block[q] = blocks.size();
            elements.push_back(q);
        }
        if (elements.size() > first)
            blocks.push_back({first, elements.size(), first});
    }

    std::vector<std::pair<std::size_t, std::size_t>> work;
    std::vector<char> waiting;
    auto push = [&](std::size_t b, std::size_t e) {
        if (waiting.size() < blocks.size() * k)
            waiting.resize(blocks.size() * k, 0);
        if (!waiting[b * k + e]) {
            waiting[b * k + e] = 1;
            work.emplace_back(b, e);
        }
    };
    // Every initial block but the largest is a splitter.
    std::size_t largest = 0;
    for (std::size_t b = 1; b < blocks.size(); ++b) {
        if (blocks[b].mEnd - blocks[b].mFirst > blocks[largest].mEnd - blocks[largest].mFirst)
            largest = b;
    }
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        for (std::size_t e = 0; b != largest && e < k; ++e)
            push(b, e);
    }

    std::vector<std::size_t> splitter, touched;
    while (!work.empty()) {
        auto [a, e] = work.back();
        work.pop_back();
        waiting[a * k + e] = 0;
        LoopCallback();
        splitter.clear();
        for (std::size_t i = blocks[a].mFirst; i < blocks[a].mEnd; ++i) {
            std::size_t t = elements[i] * k + e;
            splitter.insert(splitter.end(), preds.begin() + std::ptrdiff_t(predStart[t]),
                            preds.begin() + std::ptrdiff_t(predStart[t + 1]));
        }
        touched.clear();
        for (std::size_t p : splitter) {
            Block& b = blocks[block[p]];
            if (b.mMarked == b.mFirst)
                touched.push_back(block[p]);
            std::size_t to = b.mMarked++;
            std::size_t other = elements[to];
            std::swap(elements[location[p]], elements[to]);
            location[other] = location[p];
            location[p] = to;
        }
        for (std::size_t b : touched) {
            Block whole = blocks[b];
            std::size_t marked = whole.mMarked - whole.mFirst;
            std::size_t size = whole.mEnd - whole.mFirst;
            blocks[b].mMarked = whole.mFirst;
            if (marked == size)
                continue;
            // The smaller part becomes the new block.
            Block part = marked <= size - marked ? Block{whole.mFirst, whole.mMarked, whole.mFirst}
                                                 : Block{whole.mMarked, whole.mEnd, whole.mMarked};
            blocks[b] = part.mFirst == whole.mFirst ? Block{whole.mMarked, whole.mEnd, whole.mMarked}
                                                    : Block{whole.mFirst, whole.mMarked, whole.mFirst};
            std::size_t created = blocks.size();
            blocks.push_back(part);
            for (std::size_t i = part.mFirst; i < part.mEnd; ++i)
                block[elements[i]] = created;
            for (std::size_t c = 0; c < k; ++c)
                push(created, c);
        }
    }
    block.pop_back();
    return block;
}

} // namespace

void StateMin(const vGenerator& g, vGenerator& result)
{
    // The argument is read once, by untracked walks, into its compact form.
    CompactGenerator c(g);
    if (!c.Deterministic())
        throw Exception("StateMin", "generator " + g.Name() + " is not deterministic", 101);

    const std::vector<char> accessible = c.Accessible();
    std::vector<Idx> states;
    std::vector<std::size_t> position(c.Size(), 0);
    std::vector<std::uint32_t> compact;
    for (std::uint32_t q = 0; q < c.Size(); ++q) {
        if (!accessible[q])
            continue;
        position[q] = states.size();
        states.push_back(c.StateIndex(q));
        compact.push_back(q);
    }
    const std::size_t n = states.size();
    // The transitions of each state in event order, with the successor's position.
    std::vector<std::vector<std::pair<Idx, std::size_t>>> successors(n);
    for (std::size_t i = 0; i < n; ++i) {
        for (const auto* edge = c.Begin(compact[i]); edge != c.End(compact[i]); ++edge)
            successors[i].emplace_back(c.Event(edge->mEv), position[edge->mTo]);
    }

    std::vector<std::size_t> cls = Classes(g, states, successors);
    std::size_t classes = 0;
    {
        // Renumber the classes by their smallest member.
        std::unordered_map<std::size_t, std::size_t> renumbered;
        for (std::size_t& cl : cls)
            cl = renumbered.emplace(cl, renumbered.size()).first->second;
        classes = renumbered.size();
    }

    Automaton minimal;
    std::vector<std::string> names(classes);
    std::vector<std::size_t> representative(classes, n);
    for (std::size_t i = 0; i < n; ++i) {
        if (representative[cls[i]] == n) {
            representative[cls[i]] = i;
            minimal.AddState(c.Marked(compact[i]));
        }
        if (!c.InitStates().empty() && c.InitStates().front() == compact[i])
            minimal.AddInitState(std::uint32_t(cls[i]));
        std::string name = g.StateName(states[i]);
        if (!name.empty())
            names[cls[i]] += (names[cls[i]].empty() ? "" : ",") + name;
    }
    for (std::size_t k = 0; k < classes; ++k) {
        for (const auto* edge = c.Begin(compact[representative[k]]); edge != c.End(compact[representative[k]]); ++edge)
            minimal.AddEdge(edge->mEv, std::uint32_t(cls[position[edge->mTo]]));
        minimal.EndState();
    }
    ResultBuilder builder(result);
    builder.Alphabet(c.Events(), {&g});
    builder.Write(minimal, c.Events(), nullptr, [&](std::uint32_t k) { return names[k]; });
    if (typeid(g.GlobalAttribute()) == typeid(builder.Generator().GlobalAttribute()))
        builder.Generator().GlobalAttributep()->Assign(g.GlobalAttribute());
    builder.Commit(result);
}

} // namespace orvane
