#pragma once

#include "orvane/containers/transset.h"

#include <QMetaType>
#include <QString>

#include <cstdint>

// The address of one element of a visual representation: a state, a transition, an event
// or a line of a text. Passed by value, also through queued connections. Type() is 1 for a
// transition and 3 for an event; a transition also answers Event() with its event, so that
// whoever only cares for events treats both alike. Lines count from 1.
class MokElement {
public:
    using Idx = std::uint32_t;
    enum EType { ENone = 0, ETrans = 1, EState = 2, EEvent = 3, ELine = 4 };

    MokElement() = default;

    static MokElement FromState(Idx state);
    static MokElement FromEvent(Idx event);
    static MokElement FromTrans(Idx x1, Idx event, Idx x2);
    static MokElement FromTrans(const orvane::Transition& t) { return FromTrans(t.X1, t.Ev, t.X2); }
    static MokElement FromLine(int line);

    int Type() const { return mType; }
    bool IsNone() const { return mType == ENone; }
    // The state of a state element, the source state of a transition.
    Idx State() const { return mX1; }
    Idx X1() const { return mX1; }
    Idx X2() const { return mX2; }
    Idx Event() const { return mEvent; }
    int Line() const { return int(mX1); }
    QString Str() const;

    bool operator==(const MokElement& other) const;
    bool operator!=(const MokElement& other) const { return !(*this == other); }
    // By type, then state (or source state), event and target state: within one type the
    // order in which the core keeps the elements.
    bool operator<(const MokElement& other) const;

private:
    int mType = ENone;
    Idx mX1 = 0;
    Idx mEvent = 0;
    Idx mX2 = 0;
};

uint qHash(const MokElement& elem, uint seed = 0);

Q_DECLARE_METATYPE(MokElement)
