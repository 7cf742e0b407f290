#pragma once

#include "nameset.h"

namespace orvane {

// A set of clocks: a name set over the clock symbol table, by default the one static
// table that all timed generators built without a table of their own share.
class ClockSet : public NameSet {
public:
    ClockSet();
    explicit ClockSet(SymbolTable* table);
    ClockSet(const ClockSet& other);
    ClockSet& operator=(const ClockSet& other);

    ClockSet* New() const override;
    ClockSet* Copy() const override;
    const Type* Cast(const Type* other) const override { return dynamic_cast<const ClockSet*>(other); }

    static SymbolTable* StaticSymbolTablep();
};

} // namespace orvane
