#include "statemin.h"
#include "resultbuilder.h"

#include "orvane/base/exception.h"

#include <algorithm>
#include <new>
#include <typeinfo>
#include <vector>

namespace orvane {

namespace {

// Hopcroft's partition refinement on the n states of next (state * k + event) completed by
// a sink state n for the missing transitions. The sink starts in a block of its own, so
// that a missing transition never counts as one into a dead state: the generated language
// is kept. Returns the block of each of the n states.
std::vector<std::uint32_t> Classes(std::uint32_t n, std::uint32_t k, const std::vector<std::uint32_t>& next,
                                   const std::vector<char>& marked)
{
    const std::uint32_t total = n + 1;
    const std::size_t cells = std::size_t(total) * k;
    if (cells >= std::size_t(std::uint32_t(-1)))
        throw std::bad_alloc();
    // The inverse of the complete transition function, by (target, event).
    std::vector<std::uint32_t> predStart(cells + 1, 0);
    for (std::uint32_t q = 0; q < total; ++q) {
        for (std::uint32_t e = 0; e < k; ++e)
            ++predStart[std::size_t(next[std::size_t(q) * k + e]) * k + e + 1];
    }
    for (std::size_t i = 1; i <= cells; ++i)
        predStart[i] += predStart[i - 1];
    std::vector<std::uint32_t> preds(cells);
    {
        std::vector<std::uint32_t> fill(predStart.begin(), predStart.end() - 1);
        for (std::uint32_t q = 0; q < total; ++q) {
            for (std::uint32_t e = 0; e < k; ++e)
                preds[fill[std::size_t(next[std::size_t(q) * k + e]) * k + e]++] = q;
        }
    }

    // Blocks are ranges [first, end) of one permutation of the states; the states of a
    // block that a splitter reaches gather at its front, up to hit.
    std::vector<std::uint32_t> elements(total), location(total), block(total), first, end, hit;
    std::uint32_t at = 0;
    for (int kind = 0; kind < 3; ++kind) {
        const std::uint32_t from = at;
        for (std::uint32_t q = 0; q < total; ++q) {
            if ((q == n ? 2 : marked[q] ? 1 : 0) != kind)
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

    // Splitters are whole blocks, each taken with every event. Of the initial blocks all but
    // one serve: splitting by the others splits by the last one too. The one left out is
    // the sink's, which has the most incoming transitions.
    std::vector<std::uint32_t> work;
    for (std::uint32_t b = 0; b + 1 < first.size(); ++b)
        work.push_back(b);
    // The states that lead into a block by one event are distinct and at most all of them.
    std::vector<std::uint32_t> splitter(total), touched;
    LoopTicker ticker;
    while (!work.empty()) {
        const std::uint32_t a = work.back();
        work.pop_back();
        for (std::uint32_t e = 0; e < k; ++e) {
            ticker.Tick();
            std::uint32_t* last = splitter.data();
            for (std::uint32_t i = first[a]; i < end[a]; ++i) {
                const std::size_t t = std::size_t(elements[i]) * k + e;
                last = std::copy(preds.data() + predStart[t], preds.data() + predStart[t + 1], last);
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
    block.pop_back();
    return block;
}

} // namespace

void StateMin(const vGenerator& g, vGenerator& result)
{
    RunGuarded("StateMin", [&] {
        // The argument is read once, by untracked walks, into its compact form.
        CompactGenerator c(g);
        if (!c.Deterministic())
            throw Exception("StateMin", "generator " + g.Name() + " is not deterministic", 101);

        // The accessible states in ascending index order, and the complete transition table.
        const std::vector<char> accessible = c.Accessible();
        std::vector<std::uint32_t> compact, position(c.Size(), 0);
        for (std::uint32_t q = 0; q < c.Size(); ++q) {
            if (accessible[q]) {
                position[q] = std::uint32_t(compact.size());
                compact.push_back(q);
            }
        }
        const std::uint32_t n = std::uint32_t(compact.size());
        const std::uint32_t k = std::uint32_t(c.Events().size());
        std::vector<std::uint32_t> next(std::size_t(n + 1) * k, n);
        std::vector<char> marked(n);
        for (std::uint32_t i = 0; i < n; ++i) {
            marked[i] = c.Marked(compact[i]);
            for (const auto* edge = c.Begin(compact[i]); edge != c.End(compact[i]); ++edge)
                next[std::size_t(i) * k + edge->mEv] = position[edge->mTo];
        }
        std::vector<std::uint32_t> cls = Classes(n, k, next, marked);

        // Classes numbered by their smallest member; each is built from that member.
        std::vector<std::uint32_t> number(std::size_t(n) + 1, n), representative;
        for (std::uint32_t i = 0; i < n; ++i) {
            if (number[cls[i]] == n) {
                number[cls[i]] = std::uint32_t(representative.size());
                representative.push_back(i);
            }
            cls[i] = number[cls[i]];
        }
        Automaton minimal;
        for (std::uint32_t i : representative) {
            minimal.AddState(marked[i]);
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
