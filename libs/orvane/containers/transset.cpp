/*
 * Defines Transition::Str and explicitly instantiates the base set and the four ordered transition
 * sets that the header's aliases name.
 */
#include "orvane/containers/transset.h"

namespace orvane {

std::string Transition::Str() const
{
    return ToStringInteger(X1) + "--(" + ToStringInteger(Ev) + ")->" + ToStringInteger(X2);
}

template class TBaseSet<Transition, TransSort::X1EvX2>;
template class TTransSet<TransSort::X1EvX2>;
template class TTransSet<TransSort::X1X2Ev>;
template class TTransSet<TransSort::EvX1X2>;
template class TTransSet<TransSort::X2EvX1>;

} // namespace orvane
