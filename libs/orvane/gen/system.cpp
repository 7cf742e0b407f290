/*
 * Registers System with the type registry as "System" and implements its larger members. New gives
 * an empty System over the same event symbol table and options. EventsWith walks the alphabet and
 * keeps each event whose attribute tests true for one flag, and each of the three event set
 * queries passes its own flag to it.
 */
#include "system.h"

#include "orvane/base/registry.h"

namespace orvane {

namespace {
AutoRegisterType<System> gRegisterSystem("System");
}

Type* System::New() const
{
    auto* system = new System;
    system->EventSymbolTablep(EventSymbolTablep());
    system->CopyOptions(*this);
    return system;
}

void System::SetControllable(const NameSet& events)
{
    for (Idx ev : events.Elements())
        SetControllable(ev);
}

EventSet System::EventsWith(AttributeFlags::FlagWord flag) const
{
    EventSet events;
    events.SymbolTablep(EventSymbolTablep());
    for (Idx ev : Alphabet().Elements()) {
        if (EventAttribute(ev).Test(flag))
            events.Inject(ev);
    }
    return events;
}

EventSet System::ControllableEvents() const
{
    return EventsWith(AttributeCFlags::ControllableFlag);
}

EventSet System::ObservableEvents() const
{
    return EventsWith(AttributeCFlags::ObservableFlag);
}

EventSet System::ForcibleEvents() const
{
    return EventsWith(AttributeCFlags::ForcibleFlag);
}

} // namespace orvane
