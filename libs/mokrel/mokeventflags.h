#pragma once

#include <QStringList>
#include <QVector>

namespace orvane {
class AttributeVoid;
}

// The controllable, observable and forcible flags of an event, as the event tables show
// them: one column a flag, in this order.
namespace MokEventFlags {

QStringList Titles();
// Whether attributes of this kind carry the flags (prototype or any element's attribute).
bool Carried(const orvane::AttributeVoid& attribute);
// The three flags, or an empty list for an attribute without them.
QVector<bool> Flags(const orvane::AttributeVoid& attribute);
// Sets flag (a column position) of attribute; throws orvane::Exception for an attribute
// without flags.
void Set(orvane::AttributeVoid* attribute, int flag, bool on);
// Sets the flags of attribute to those given (as Flags gives them); an empty list leaves
// the attribute as it is.
void SetAll(orvane::AttributeVoid* attribute, const QVector<bool>& flags);

} // namespace MokEventFlags
