#include "clockset.h"

namespace orvane {

ClockSet::ClockSet() : ClockSet(StaticSymbolTablep())
{
}

ClockSet::ClockSet(SymbolTable* table)
{
    SymbolTablep(table);
    Name("Clocks");
}

// The most derived class constructs the virtual base set: it must share other's elements.
ClockSet::ClockSet(const ClockSet& other) : TBaseSet<Idx>(other), NameSet(other)
{
}

ClockSet& ClockSet::operator=(const ClockSet& other)
{
    NameSet::operator=(other);
    return *this;
}

ClockSet* ClockSet::New() const
{
    return new ClockSet(SymbolTablep());
}

ClockSet* ClockSet::Copy() const
{
    return new ClockSet(*this);
}

SymbolTable* ClockSet::StaticSymbolTablep()
{
    static SymbolTable* pstatic = new SymbolTable;
    return pstatic;
}

} // namespace orvane
