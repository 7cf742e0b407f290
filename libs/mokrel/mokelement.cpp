/*
 * Builds, compares, hashes and names MokElement values. Each factory sets its type and only its
 * own fields, leaving the others 0, so equality, ordering and hashing over all four fields tell
 * elements apart.
 */
#include "mokelement.h"

#include <tuple>

#include <QHash>

MokElement MokElement::FromState(Idx state)
{
    MokElement e;
    e.mType = EState;
    e.mX1 = state;
    return e;
}

MokElement MokElement::FromEvent(Idx event)
{
    MokElement e;
    e.mType = EEvent;
    e.mEvent = event;
    return e;
}

MokElement MokElement::FromTrans(Idx x1, Idx event, Idx x2)
{
    MokElement e;
    e.mType = ETrans;
    e.mX1 = x1;
    e.mEvent = event;
    e.mX2 = x2;
    return e;
}

MokElement MokElement::FromLine(int line)
{
    MokElement e;
    e.mType = ELine;
    // A line number is kept in mX1, where Line() reads it back.
    e.mX1 = Idx(line);
    return e;
}

QString MokElement::Str() const
{
    switch (mType) {
    case EState:
        return QStringLiteral("state %1").arg(mX1);
    case EEvent:
        return QStringLiteral("event %1").arg(mEvent);
    case ETrans:
        return QStringLiteral("transition %1 %2 %3").arg(mX1).arg(mEvent).arg(mX2);
    case ELine:
        return QStringLiteral("line %1").arg(Line());
    }
    return QStringLiteral("none");
}

bool MokElement::operator==(const MokElement& other) const
{
    return mType == other.mType && mX1 == other.mX1 && mEvent == other.mEvent && mX2 == other.mX2;
}

bool MokElement::operator<(const MokElement& other) const
{
    // std::tie compares field by field in this order, like a lexicographic comparison.
    return std::tie(mType, mX1, mEvent, mX2) < std::tie(other.mType, other.mX1, other.mEvent, other.mX2);
}

uint qHash(const MokElement& elem, uint seed)
{
    // All four fields go into the hash, matching operator==, so equal elements hash alike in QSet
    // and QHash.
    return qHash(qMakePair(qMakePair(elem.Type(), elem.X1()), qMakePair(elem.Event(), elem.X2())), seed);
}

// Elements travel through queued connections (the simulator's and the pools').
static void RegisterMokElement()
{
    qRegisterMetaType<MokElement>("MokElement");
}
// Registration runs at load time, before any queued connection can carry an element.
Q_CONSTRUCTOR_FUNCTION(RegisterMokElement)
