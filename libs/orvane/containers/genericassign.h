#pragma once

#include "orvane/base/type.h"

#include <typeinfo>

namespace orvane {

// The generic assignment and comparison through Type that the sets and generators share.
// The casts are dynamic, since the sets derive from their base set virtually.

// The assignment of a set from one of its own class: src is self: nothing; otherwise
// self.Clear(), then share(src), the class's own hook that takes src's data over.
template <class Self, class Src, class Share>
Self& ReplaceBy(Self& self, const Src& src, Share share)
{
    if (&src != &self) {
        self.Clear();
        share(src);
    }
    return self;
}

// src is self: nothing. src is an Own: Own's own assignment (not a derived class's
// override of it). Anything else: fallback(src).
template <class Own, class Self, class Fallback>
Self& AssignAs(Self& self, const Type& src, Fallback fallback)
{
    if (&src == &self)
        return self;
    if (auto* own = dynamic_cast<const Own*>(&src))
        self.Own::operator=(*own);
    else
        fallback(src);
    return self;
}

// True for self itself, and for an object of exactly self's class that Own's own
// comparison finds equal.
template <class Own>
bool EqualAs(const Own& self, const Type& other)
{
    if (&other == &self)
        return true;
    if (typeid(self) != typeid(other))
        return false;
    return self.Own::operator==(dynamic_cast<const Own&>(other));
}

} // namespace orvane
