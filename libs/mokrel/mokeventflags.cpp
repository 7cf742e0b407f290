/*
 * Reads and writes an event attribute's three flags as booleans, one per column: index 0
 * controllable, 1 observable, 2 forcible, the order Titles and gMasks share. Each function checks
 * the attribute's kind with dynamic_cast. Flags returns an empty vector and Set throws when the
 * attribute is not an AttributeCFlags.
 */
#include "mokeventflags.h"

#include "orvane/base/exception.h"
#include "orvane/sets/attributeflags.h"

#include <QCoreApplication>

namespace {

// The position in this array is the flag column, so it must stay in the order of Titles.
const orvane::AttributeFlags::FlagWord gMasks[] = {orvane::AttributeCFlags::ControllableFlag,
                                                  orvane::AttributeCFlags::ObservableFlag,
                                                  orvane::AttributeCFlags::ForcibleFlag};

} // namespace

QStringList MokEventFlags::Titles()
{
    return {QCoreApplication::translate("MokEventFlags", "Controllable"),
            QCoreApplication::translate("MokEventFlags", "Observable"),
            QCoreApplication::translate("MokEventFlags", "Forcible")};
}

bool MokEventFlags::Carried(const orvane::AttributeVoid& attribute)
{
    // True for AttributeCFlags and any type derived from it; the flags' values are not looked at.
    return dynamic_cast<const orvane::AttributeCFlags*>(&attribute);
}

QVector<bool> MokEventFlags::Flags(const orvane::AttributeVoid& attribute)
{
    auto* flags = dynamic_cast<const orvane::AttributeCFlags*>(&attribute);
    if (!flags)
        return {};
    QVector<bool> result;
    for (auto mask : gMasks)
        result << flags->Test(mask);
    return result;
}

void MokEventFlags::Set(orvane::AttributeVoid* attribute, int flag, bool on)
{
    auto* flags = dynamic_cast<orvane::AttributeCFlags*>(attribute);
    // An attribute without flags and a flag outside 0 to 2 are rejected alike.
    if (!flags || flag < 0 || flag >= 3)
        throw orvane::Exception("MokEventFlags::Set", "the event carries no such flag", 2);
    on ? flags->Set(gMasks[flag]) : flags->Clr(gMasks[flag]);
}

void MokEventFlags::SetAll(orvane::AttributeVoid* attribute, const QVector<bool>& flags)
{
    // Entries beyond the third are ignored. With a non-empty list, an attribute without flags
    // throws from the first Set.
    for (int flag = 0; flag < flags.size() && flag < 3; ++flag)
        Set(attribute, flag, flags[flag]);
}
