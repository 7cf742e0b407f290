/*
 * Computes the union, intersection and difference of event sets, either for two alphabets or for a
 * whole vector of them, and registers each operation as a named function. Every entry point
 * funnels into Combine. Combine checks that all arguments share one symbol table and folds them
 * left to right over sorted index vectors. It assigns result only at the very end, so result may
 * also be one of the arguments. The registered function objects pick the pair form or the vector
 * form from their variant index.
 */
#include "alphabets.h"

#include "resultbuilder.h"

#include "orvane/base/exception.h"
#include "orvane/base/registry.h"

#include <algorithm>
#include <iterator>

namespace orvane {

namespace {

enum class Operation { Union, Intersection, Difference };

// Reads the arguments by untracked walks only and writes result once at the end.
void Combine(const std::vector<const EventSet*>& sets, Operation operation, EventSet& result,
             const std::string& whoami)
{
    RunGuarded(whoami, [&] {
        // An empty vector has no first alphabet to seed the fold, so it throws 80 before
        // sets.front() is touched.
        if (sets.empty())
            throw Exception(whoami, "argument AVector: the vector of alphabets is empty", 80);
        for (const EventSet* set : sets) {
            // Symbol tables are compared by pointer against the first alphabet, so one mismatch
            // anywhere in the vector aborts with 67.
            if (set->SymbolTablep() != sets.front()->SymbolTablep())
                throw Exception(whoami, "alphabets " + sets.front()->Name() + " and " + set->Name() +
                                            " use different symbol tables", 67);
        }
        // The first alphabet seeds the fold; the std::set_ algorithms need both ranges sorted,
        // which the ordered elements of a set and each previous result supply.
        std::vector<Idx> events(sets.front()->Elements().begin(), sets.front()->Elements().end());
        // Fold from the left: for a difference of {1,2,3}, {2} and {3}, the result is ({1,2,3}
        // minus {2}) minus {3}, which is {1}.
        for (std::size_t i = 1; i < sets.size(); ++i) {
            const auto& other = sets[i]->Elements();
            std::vector<Idx> combined;
            if (operation == Operation::Union)
                std::set_union(events.begin(), events.end(), other.begin(), other.end(), std::back_inserter(combined));
            else if (operation == Operation::Intersection)
                std::set_intersection(events.begin(), events.end(), other.begin(), other.end(),
                                      std::back_inserter(combined));
            else
                std::set_difference(events.begin(), events.end(), other.begin(), other.end(),
                                    std::back_inserter(combined));
            // Swapping moves the new result into events without a copy, and the next round starts
            // with a fresh, empty combined.
            events.swap(combined);
        }
        // The result is built in a local set and assigned last, because result may alias an
        // argument whose elements are still being read.
        EventSet built;
        built.SymbolTablep(sets.front()->SymbolTablep());
        for (Idx ev : events)
            built.Inject(ev);
        // Gives built the name of result, so the assignment below leaves result's name as it was.
        built.Name(result.Name());
        result = built;
    });
}

// Pointers into alphabets stay valid only while that vector is not changed, which holds for the
// length of one Combine call.
std::vector<const EventSet*> Members(const EventSetVector& alphabets)
{
    std::vector<const EventSet*> members;
    for (std::size_t i = 0; i < alphabets.Size(); ++i)
        members.push_back(&alphabets.At(i));
    return members;
}

} // namespace

void SetUnion(const EventSet& a1, const EventSet& a2, EventSet& result)
{
    Combine({&a1, &a2}, Operation::Union, result, "SetUnion");
}

void SetUnion(const EventSetVector& alphabets, EventSet& result)
{
    Combine(Members(alphabets), Operation::Union, result, "SetUnion");
}

void SetIntersection(const EventSet& a1, const EventSet& a2, EventSet& result)
{
    Combine({&a1, &a2}, Operation::Intersection, result, "SetIntersection");
}

void SetIntersection(const EventSetVector& alphabets, EventSet& result)
{
    Combine(Members(alphabets), Operation::Intersection, result, "SetIntersection");
}

void SetDifference(const EventSet& a1, const EventSet& a2, EventSet& result)
{
    Combine({&a1, &a2}, Operation::Difference, result, "SetDifference");
}

namespace {

// "Pair" (A1, A2; ARes) and, but for the difference, "Vector" (AVector; ARes).
template <Operation O>
class AlphabetFunction : public Function {
public:
    using Function::Function;

protected:
    void DoExecute() override
    {
        // Variant 0 reads A1, A2 and the result from parameters 0 to 2; any other variant reads
        // the vector at 0 and the result at 1.
        if (VariantIndex() == 0)
            Combine({Param<EventSet>(0), Param<EventSet>(1)}, O, *Param<EventSet>(2), Definition()->Name());
        else
            Combine(Members(*Param<EventSetVector>(0)), O, *Param<EventSet>(1), Definition()->Name());
    }
};

// These static objects register each function name with its instantiation during static
// initialisation.
AutoRegisterFunction<AlphabetFunction<Operation::Union>> gRegisterSetUnion("SetUnion");
AutoRegisterFunction<AlphabetFunction<Operation::Intersection>> gRegisterSetIntersection("SetIntersection");
AutoRegisterFunction<AlphabetFunction<Operation::Difference>> gRegisterSetDifference("SetDifference");

} // namespace

} // namespace orvane
