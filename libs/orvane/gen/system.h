/*
 * Declares System, a TcGenerator whose only typed attribute is AttributeCFlags on events. It adds
 * getters, setters and clearers for the controllable, observable and forcible flag of one event,
 * and queries that collect the events having each flag.
 */
#pragma once

#include "orvane/gen/timedgenerator.h"

namespace orvane {

// A generator whose events carry the controllable, observable and forcible flags,
// registered as "System". New events are uncontrollable, observable and not forcible.
class System : public TcGenerator<AttributeVoid, AttributeVoid, AttributeCFlags, AttributeVoid> {
public:
    using TcGen = TcGenerator<AttributeVoid, AttributeVoid, AttributeCFlags, AttributeVoid>;

    System() = default;
    // Both copy constructors go through TcGen. The vGenerator one accepts a generator of any class
    // and copies it with vGenerator::Assign.
    System(const System& other) : TcGen(other) {}
    explicit System(const vGenerator& other) : TcGen(other) {}

    Type* New() const override;
    Type* Copy() const override { return new System(*this); }
    const Type* Cast(const Type* other) const override { return dynamic_cast<const System*>(other); }
    using TcGen::operator=;
    System& operator=(const System& other)
    {
        // The cast selects TaGenerator's typed Assign, which copies the typed sets with their
        // event flags and returns at once on self-assignment.
        Assign(static_cast<const TaGen&>(other));
        return *this;
    }

    bool Controllable(Idx ev) const { return EventAttribute(ev).Controllable(); }
    bool Controllable(const std::string& ev) const { return EventAttribute(ev).Controllable(); }
    // Setters and clearers write through EventAttributep, changing the attribute stored in this
    // generator's alphabet.
    void SetControllable(Idx ev) { EventAttributep(ev)->Controllable(true); }
    void SetControllable(const std::string& ev) { EventAttributep(ev)->Controllable(true); }
    void ClrControllable(Idx ev) { EventAttributep(ev)->Controllable(false); }
    void SetControllable(const NameSet& events);
    EventSet ControllableEvents() const;

    bool Observable(Idx ev) const { return EventAttribute(ev).Observable(); }
    void SetObservable(Idx ev) { EventAttributep(ev)->Observable(true); }
    void ClrObservable(Idx ev) { EventAttributep(ev)->Observable(false); }
    EventSet ObservableEvents() const;

    bool Forcible(Idx ev) const { return EventAttribute(ev).Forcible(); }
    void SetForcible(Idx ev) { EventAttributep(ev)->Forcible(true); }
    void ClrForcible(Idx ev) { EventAttributep(ev)->Forcible(false); }
    EventSet ForcibleEvents() const;

private:
    EventSet EventsWith(AttributeFlags::FlagWord flag) const;
};

} // namespace orvane
