#pragma once

#include <QStringList>

#include <functional>

namespace orvane {
class TokenWriter;
}

// What of an item's linked file its read did not take in as it stands, found as the
// project's records are: the file's tokens against what write gives of the value just read,
// by value and with the members of each section in any order. One text a difference, with
// its line in the file: "line 4: tokens "zz 42"", "line 9: section "Priority" given twice,
// the one at line 7 is read", and a line for bytes that are no UTF-8. Empty when the file
// reads as a save of the item writes it; a file that does not read to its end is its
// load's to report.
QStringList WspLinkedFileNotRead(const QString& file, const std::function<void(orvane::TokenWriter&)>& write);
