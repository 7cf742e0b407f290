#include "statemin.h"
#include "resultbuilder.h"

#include "orvane/base/exception.h"

#include <new>
#include <typeinfo>
#include <vector>

namespace orvane {

namespace {

// Hopcroft's partition refinement on the given states of c (all targets of their edges among
// them; position maps a state of c to its place in states). A missing transition counts as
// one into a dead sink that starts in a block of its own, so that the generated language
// is kept. The sink needs no place in the partition: its block never splits and need not
// serve as splitter (splitting by all other blocks splits by it too), and it leads only to
// itself, so it is never the predecessor of a splitter. Returns the block of each state.
std::vector<std::uint32_t> Classes(const CompactGenerator& c, const std::vector<std::uint32_t>& states,
                                   const std::vector<std::uint32_t>& position)
{
    const std::uint32_t total = std::uint32_t(states.size());
    const std::uint32_t k = std::uint32_t(c.Events().size());
    const std::size_t cells = std::size_t(total) * k;
    if (cells >= std::size_t(std::uint32_t(-1)))
        throw std::bad_alloc();
    // The inverse of the transition function, by (target, event).
    std::vector<std::uint32_t> predStart(cells + 1, 0);
    for (std::uint32_t q : states) {
        for (const auto* edge = c.Begin(q); edge != c.End(q); ++edge)
            ++predStart[std::size_t(position[edge->mTo]) * k + edge->mEv + 1];
    }
    for (std::size_t i = 1; i <= cells; ++i)
        predStart[i] += predStart[i - 1];
    std::vector<std::uint32_t> preds(predStart[cells]);
    // The events by which each state is entered, as bits (all for more than 64 events):
    // most blocks are small and entered by few events, so a splitter skips the others.
    std::vector<std::uint64_t> entered(total, k > 64 ? ~std::uint64_t(0) : 0);
    {
        std::vector<std::uint32_t> fill(predStart.begin(), predStart.end() - 1);
        for (std::uint32_t i = 0; i < total; ++i) {
            for (const auto* edge = c.Begin(states[i]); edge != c.End(states[i]); ++edge) {
                const std::uint32_t to = position[edge->mTo];
                preds[fill[std::size_t(to) * k + edge->mEv]++] = i;
                if (k <= 64)
                    entered[to] |= std::uint64_t(1) << edge->mEv;
            }
        }
    }

    // Blocks are ranges [first, end) of one permutation of the states; the states of a
    // block that a splitter reaches gather at its front, up to hit.
    std::vector<std::uint32_t> elements(total), location(total), block(total), first, end, hit;
    first.reserve(total);
    end.reserve(total);
    hit.reserve(total);
    std::uint32_t at = 0;
    for (bool kind : {false, true}) {
        const std::uint32_t from = at;
        for (std::uint32_t q = 0; q < total; ++q) {
            if (c.Marked(states[q]) != kind)
                continue;
            elements[at] = q;
            location[q] = at++;
            block[q] = std::uint32_t(first.size());
        }
        if (at > from) {
            first.push_back(from);
            end.push_back(at);
            hit.push_back(from);
        }
    }

    // Splitters are whole blocks, each taken with every event.
    std::vector<std::uint32_t> work;
    for (std::uint32_t b = 0; b < first.size(); ++b)
        work.push_back(b);
    // The states that lead into a block by one event are distinct and at most all of them.
    std::vector<std::uint32_t> splitter(total), touched;
    LoopTicker ticker;
    while (!work.empty()) {
        const std::uint32_t a = work.back();
        work.pop_back();
        std::uint64_t events = 0;
        for (std::uint32_t i = first[a]; i < end[a]; ++i)
            events |= entered[elements[i]];
        for (std::uint32_t e = 0; e < k; ++e) {
            if (e < 64 && !(events >> e & 1))
                continue;
            ticker.Tick();
            std::uint32_t* last = splitter.data();
            for (std::uint32_t i = first[a]; i < end[a]; ++i) {
                const std::size_t t = std::size_t(elements[i]) * k + e;
                // Mostly none or one: a call to copy them would cost more than the copy.
                for (std::uint32_t j = predStart[t]; j < predStart[t + 1]; ++j)
                    *last++ = preds[j];
            }
            touched.clear();
            for (const std::uint32_t* at = splitter.data(); at != last; ++at) {
                const std::uint32_t p = *at;
                const std::uint32_t b = block[p];
                if (hit[b] == first[b])
                    touched.push_back(b);
                const std::uint32_t to = hit[b]++;
                const std::uint32_t other = elements[to];
                elements[location[p]] = other;
                elements[to] = p;
                location[other] = location[p];
                location[p] = to;
            }
            for (std::uint32_t b : touched) {
                const std::uint32_t split = hit[b];
                hit[b] = first[b];
                if (split == end[b])
                    continue;
                // The block keeps the larger part, the new one takes the smaller.
                const std::uint32_t created = std::uint32_t(first.size());
                if (split - first[b] <= end[b] - split) {
                    first.push_back(first[b]);
                    end.push_back(split);
                    first[b] = split;
                } else {
                    first.push_back(split);
                    end.push_back(end[b]);
                    end[b] = split;
                }
                hit[b] = first[b];
                hit.push_back(first[created]);
                for (std::uint32_t i = first[created]; i < end[created]; ++i)
                    block[elements[i]] = created;
                // A waiting block needs both parts, which it has once the smaller one
                // waits too; any other block needs only the smaller one.
                work.push_back(created);
            }
        }
    }
    return block;
}

} // namespace

void StateMin(const vGenerator& g, vGenerator& result)
{
    RunGuarded("StateMin", [&] {
        // The argument is read once, by untracked walks, into its compact form.
        CompactGenerator c(g);
        if (!c.Deterministic())
            throw Exception("StateMin", g.Mention() + " is not deterministic", 101);

        // The accessible states in ascending index order.
        const std::vector<char> accessible = c.Accessible();
        std::vector<std::uint32_t> compact, position(c.Size(), 0);
        for (std::uint32_t q = 0; q < c.Size(); ++q) {
            if (accessible[q]) {
                position[q] = std::uint32_t(compact.size());
                compact.push_back(q);
            }
        }
        const std::uint32_t n = std::uint32_t(compact.size());
        std::vector<std::uint32_t> cls = Classes(c, compact, position);

        // Classes numbered by their smallest member; each is built from that member.
        std::vector<std::uint32_t> number(n, n), representative;
        for (std::uint32_t i = 0; i < n; ++i) {
            if (number[cls[i]] == n) {
                number[cls[i]] = std::uint32_t(representative.size());
                representative.push_back(i);
            }
            cls[i] = number[cls[i]];
        }
        Automaton minimal;
        for (std::uint32_t i : representative) {
            minimal.AddState(c.Marked(compact[i]));
            for (const auto* edge = c.Begin(compact[i]); edge != c.End(compact[i]); ++edge)
                minimal.AddEdge(edge->mEv, cls[position[edge->mTo]]);
            minimal.EndState();
        }
        if (!c.InitStates().empty())
            minimal.AddInitState(cls[position[c.InitStates().front()]]);

        ResultBuilder builder(result);
        std::vector<std::string> names;
        if (builder.NamesOn()) {
            names.resize(representative.size());
            for (std::uint32_t i = 0; i < n; ++i) {
                const std::string name = g.StateName(c.StateIndex(compact[i]));
                if (!name.empty())
                    names[cls[i]] += (names[cls[i]].empty() ? "" : ",") + name;
            }
        }
        builder.Alphabet(c.Events(), {&g});
        builder.Write(minimal, c.Events(), nullptr, [&](std::uint32_t q) { return names[q]; });
        if (typeid(g.GlobalAttribute()) == typeid(builder.Generator().GlobalAttribute()))
            builder.Generator().GlobalAttributep()->Assign(g.GlobalAttribute());
        builder.Commit(result);
    });
}

} // namespace orvane
