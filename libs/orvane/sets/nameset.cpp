/*
 * Implements the name set and the event set over a symbol table. Copying and assignment carry the
 * table pointer along with the elements. Equality and subset tests also compare the table
 * pointers, and InsertSet of another name set throws on a table mismatch. Inserts are checked
 * against the table. Lookups by name go through the table's index, where 0 means unknown. Reading
 * gathers names and attribute sections first, then enters the names into the table, inserts them
 * and finally sets the attributes.
 */
#include "orvane/sets/nameset.h"

#include <memory>
#include <utility>
#include <vector>

namespace orvane {

namespace {
// Static registration of EventSet under the type name "Alphabet".
AutoRegisterType<EventSet> gRegisterAlphabet("Alphabet");
}

NameSet::NameSet() : mpSymbolTable(SymbolTable::GlobalEventSymbolTablep())
{
    mName = "NameSet";
}

NameSet::NameSet(const NameSet& src) : Base(src), mpSymbolTable(src.mpSymbolTable)
{
}

NameSet* NameSet::New() const
{
    // The new empty set keeps this set's table; the default constructor would give it the global
    // event table.
    auto* set = new NameSet;
    set->mpSymbolTable = mpSymbolTable;
    return set;
}

NameSet& NameSet::Assign(const Type& src)
{
    return AssignAs<NameSet>(*this, src, [this](const Type& other) { Type::Assign(other); });
}

NameSet& NameSet::operator=(const NameSet& src)
{
    return ReplaceBy(*this, src, [this](const NameSet& other) { DoAssign(other); });
}

void NameSet::DoAssign(const NameSet& src)
{
    mpSymbolTable = src.mpSymbolTable;
    Base::DoAssign(src);
}

bool NameSet::DoEqual(const NameSet& other) const
{
    // Equal indices over different tables may name different events, so sets over different tables
    // never compare equal.
    return mpSymbolTable == other.mpSymbolTable && Base::DoEqual(other);
}

bool NameSet::operator<=(const NameSet& other) const
{
    return mpSymbolTable == other.mpSymbolTable && Base::operator<=(other);
}

void NameSet::CheckSymbolTable(const NameSet& other, const std::string& whoami) const
{
    if (mpSymbolTable != other.mpSymbolTable)
        throw Exception(whoami, "symboltable mismatch aka not implemented\n", IdSymbolTableMismatch);
}

void NameSet::SymbolTablep(SymbolTable* table)
{
    if (table == mpSymbolTable)
        return;
    // Names are taken from the old table before Clear. InsEntry gives each name its index in the
    // new table. If "a" is 3 here and 5 there, the set then holds 5. Reinsertion goes through
    // Insert, which checks the new table.
    std::vector<std::string> names;
    for (Idx index : Elements())
        names.push_back(mpSymbolTable->Symbol(index));
    std::vector<Idx> indices;
    for (const std::string& name : names)
        indices.push_back(table->InsEntry(name));
    Clear();
    mpSymbolTable = table;
    for (Idx index : indices)
        Insert(index);
}

bool NameSet::Insert(const Idx& index)
{
    // The check runs before Base::Insert, so an unknown index leaves the set unchanged.
    if (!mpSymbolTable->Exists(index)) {
        std::ostringstream errstr;
        errstr << "index " << index << " has no symbolic name" << std::endl;
        throw Exception("NameSet::Insert", errstr.str(), IdNoSymbolicName);
    }
    return Base::Insert(index);
}

Idx NameSet::Insert(const std::string& name)
{
    Idx index = mpSymbolTable->InsEntry(name);
    Insert(index);
    return index;
}

void NameSet::InsertSet(const NameSet& other)
{
    CheckSymbolTable(other, "NameSet::InsertSet");
    InsertSet(static_cast<const Base&>(other));
}

bool NameSet::Erase(const std::string& name)
{
    Idx index = mpSymbolTable->Index(name);
    // An unknown name gives index 0 and returns false without touching the set.
    return index != 0 && Erase(index);
}

bool NameSet::Exists(const std::string& name) const
{
    Idx index = mpSymbolTable->Index(name);
    return index != 0 && Exists(index);
}

NameSet::Iterator NameSet::Find(const std::string& name) const
{
    Idx index = mpSymbolTable->Index(name);
    return index != 0 ? Find(index) : End();
}

std::string NameSet::Str(const Idx& index) const
{
    const std::string& name = mpSymbolTable->Symbol(index);
    // An index without a name reads as its decimal value, e.g. "12".
    return name.empty() ? ToStringInteger(index) : name;
}

void NameSet::DoWrite(TokenWriter& tw, const std::string& label, const Type*) const
{
    std::string section = WriteSetBegin(tw, label, "NameSet");
    int columns = tw.Columns();
    // Eight names per line; unnamed indices are written as integers.
    tw.Columns(8);
    for (Idx index : Elements()) {
        const std::string& name = mpSymbolTable->Symbol(index);
        if (name.empty())
            tw.WriteInteger(index);
        else
            tw.WriteString(name);
        DoWriteAttribute(tw, index);
    }
    tw.WriteEnd(section);
    tw.Columns(columns);
}

void NameSet::DoRead(TokenReader& tr, const std::string& label, const Type*)
{
    std::string name;
    std::string section = ReadSetBegin(tr, label, name);
    std::vector<std::pair<std::string, std::unique_ptr<Type>>> read;
    bool attributed = false;
    while (!tr.Eos(section)) {
        Token token;
        tr.Peek(token);
        // A begin token after a name is that name's attribute section.
        if (token.IsBegin() && !read.empty()) {
            ReadElementAttribute(tr, read.back().second, attributed);
            continue;
        }
        attributed = false;
        // Each element must be a string token that SymbolTable::ValidSymbol accepts.
        if (!token.IsString() || !SymbolTable::ValidSymbol(token.StringValue()))
            throw Exception("NameSet::DoRead", "event name expected " + tr.FileLine(), 50);
        read.emplace_back(tr.ReadString(), nullptr);
    }
    tr.ReadEnd(section);
    Clear();
    Name(name);
    // The indices stay in read order, so indices[i] belongs to read[i] in the attribute pass. A
    // repeated name maps to the same index, and its second Insert adds nothing.
    std::vector<Idx> indices;
    for (const auto& entry : read)
        indices.push_back(mpSymbolTable->InsEntry(entry.first));
    for (Idx index : indices)
        Insert(index);
    for (std::size_t i = 0; i < read.size(); ++i)
        if (read[i].second)
            Attribute(indices[i], *read[i].second);
}

EventSet::EventSet()
{
    mName = "Alphabet";
}

EventSet* EventSet::New() const
{
    auto* set = new EventSet;
    // Like NameSet::New, the new set keeps this set's symbol table.
    set->mpSymbolTable = mpSymbolTable;
    return set;
}

} // namespace orvane
