/*
 * Implements the index set's constructors, assignment, index allocation and token I/O. Reading
 * gathers every index and its attribute section before touching the set, so a malformed section
 * throws while the set still holds its old contents.
 */
#include "orvane/sets/indexset.h"

#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace orvane {

IndexSet::IndexSet()
{
    mName = "IndexSet";
}

IndexSet::IndexSet(const IndexSet& src) : Base(src)
{
}

IndexSet& IndexSet::Assign(const Type& src)
{
    return AssignAs<IndexSet>(*this, src, [this](const Type& other) { Base::Assign(other); });
}

IndexSet& IndexSet::operator=(const IndexSet& src)
{
    return ReplaceBy(*this, src, [this](const IndexSet& other) { DoAssign(other); });
}

Idx IndexSet::Insert()
{
    // An empty set gives MaxIndex 0, so the first index is 1; {1,2,7} gives 8. The zero test
    // catches the sum wrapping past the largest Idx, since 0 is never valid.
    Idx index = MaxIndex() + 1;
    if (index == 0)
        throw Exception("IndexSet::Insert", "no index left\n", IdInvalidElement);
    Insert(index);
    return index;
}

void IndexSet::DoWrite(TokenWriter& tw, const std::string& label, const Type*) const
{
    std::string section = WriteSetBegin(tw, label, "IndexSet");
    int columns = tw.Columns();
    // Ten indices per line; the caller's column count is restored once the section is written.
    tw.Columns(10);
    for (Idx index : Elements()) {
        tw.WriteInteger(index);
        DoWriteAttribute(tw, index);
    }
    tw.WriteEnd(section);
    tw.Columns(columns);
}

void IndexSet::DoRead(TokenReader& tr, const std::string& label, const Type*)
{
    std::string name;
    std::string section = ReadSetBegin(tr, label, name);
    std::vector<std::pair<Idx, std::unique_ptr<Type>>> read;
    bool attributed = false;
    while (!tr.Eos(section)) {
        Token token;
        tr.Peek(token);
        // A begin token after an index is that index's attribute section, kept with the last entry
        // read.
        if (token.IsBegin() && !read.empty()) {
            ReadElementAttribute(tr, read.back().second, attributed);
            continue;
        }
        attributed = false;
        // Only positive integers that fit in Idx are accepted.
        if (!token.IsInteger() || token.IntegerValue() <= 0 ||
            token.IntegerValue() > std::numeric_limits<Idx>::max())
            throw Exception("IndexSet::DoRead", "index expected " + tr.FileLine(), 50);
        read.emplace_back(Idx(tr.ReadInteger()), nullptr);
    }
    tr.ReadEnd(section);
    // Elements are all injected before any attribute is set, so each Attribute call finds its
    // element a member.
    Clear();
    Name(name);
    for (const auto& entry : read)
        Inject(entry.first);
    for (const auto& entry : read)
        if (entry.second)
            Attribute(entry.first, *entry.second);
}

} // namespace orvane
