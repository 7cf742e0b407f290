#include "orvane/sets/symboltable.h"

#include <algorithm>
#include <limits>
#include <map>

namespace orvane {

using ReadLock = std::shared_lock<std::shared_mutex>;
using WriteLock = std::unique_lock<std::shared_mutex>;

SymbolTable::SymbolTable(const SymbolTable& other) : Type(other)
{
    AssignFrom(other);
}

SymbolTable& SymbolTable::operator=(const SymbolTable& other)
{
    if (this != &other) {
        mName = other.mName;
        AssignFrom(other);
    }
    return *this;
}

void SymbolTable::AssignFrom(const SymbolTable& other)
{
    // Copy under the source's read lock, then swap in under our own write lock.
    std::unordered_map<std::string, Idx> indices;
    std::unordered_map<Idx, std::string> symbols;
    Idx maxIndex;
    {
        ReadLock lock(other.mLock);
        indices = other.mIndices;
        symbols = other.mSymbols;
        maxIndex = other.mMaxIndex;
    }
    WriteLock lock(mLock);
    mIndices.swap(indices);
    mSymbols.swap(symbols);
    mMaxIndex = maxIndex;
}

SymbolTable* SymbolTable::GlobalEventSymbolTablep()
{
    static SymbolTable table;
    return &table;
}

bool SymbolTable::ValidSymbol(const std::string& name)
{
    if (name.empty())
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) <= ' ' || c == '"' || c == 0x7f;
    });
}

void SymbolTable::Clear()
{
    WriteLock lock(mLock);
    mIndices.clear();
    mSymbols.clear();
    mMaxIndex = 0;
}

std::size_t SymbolTable::Size() const
{
    ReadLock lock(mLock);
    return mIndices.size();
}

bool SymbolTable::Exists(Idx index) const
{
    ReadLock lock(mLock);
    return mSymbols.count(index) > 0;
}

bool SymbolTable::Exists(const std::string& name) const
{
    ReadLock lock(mLock);
    return mIndices.count(name) > 0;
}

Idx SymbolTable::MaxIndex() const
{
    ReadLock lock(mLock);
    return mMaxIndex;
}

Idx SymbolTable::Index(const std::string& name) const
{
    ReadLock lock(mLock);
    auto pos = mIndices.find(name);
    return pos == mIndices.end() ? 0 : pos->second;
}

const std::string& SymbolTable::Symbol(Idx index) const
{
    static const std::string none;
    ReadLock lock(mLock);
    auto pos = mSymbols.find(index);
    return pos == mSymbols.end() ? none : pos->second;
}

void SymbolTable::CheckSymbol(const std::string& whoami, const std::string& name) const
{
    if (!ValidSymbol(name))
        throw Exception(whoami, "invalid symbol \"" + name + "\"\n", 41);
}

Idx SymbolTable::InsEntry(const std::string& name)
{
    {
        ReadLock lock(mLock);
        auto pos = mIndices.find(name);
        if (pos != mIndices.end())
            return pos->second;
    }
    CheckSymbol("SymbolTable::InsEntry", name);
    WriteLock lock(mLock);
    // Another thread may have entered the name meanwhile.
    auto pos = mIndices.find(name);
    if (pos != mIndices.end())
        return pos->second;
    if (mMaxIndex == std::numeric_limits<Idx>::max())
        throw Exception("SymbolTable::InsEntry", "symbol table full\n", 40);
    Idx index = mMaxIndex + 1;
    mIndices.emplace(name, index);
    mSymbols.emplace(index, name);
    mMaxIndex = index;
    return index;
}

Idx SymbolTable::InsEntry(Idx index, const std::string& name)
{
    CheckSymbol("SymbolTable::InsEntry", name);
    if (index == 0)
        throw Exception("SymbolTable::InsEntry", "invalid index 0 for symbol \"" + name + "\"\n", 41);
    WriteLock lock(mLock);
    auto byName = mIndices.find(name);
    auto byIndex = mSymbols.find(index);
    if (byName != mIndices.end() && byName->second == index)
        return index;
    if (byName != mIndices.end())
        throw Exception("SymbolTable::InsEntry", "symbol \"" + name + "\" already has index " +
                                                     ToStringInteger(byName->second) + "\n", 42);
    if (byIndex != mSymbols.end())
        throw Exception("SymbolTable::InsEntry", "index " + ToStringInteger(index) +
                                                     " already has symbol \"" + byIndex->second + "\"\n", 42);
    mIndices.emplace(name, index);
    mSymbols.emplace(index, name);
    mMaxIndex = std::max(mMaxIndex, index);
    return index;
}

void SymbolTable::ClrEntry(Idx index)
{
    WriteLock lock(mLock);
    auto pos = mSymbols.find(index);
    if (pos == mSymbols.end())
        return;
    mIndices.erase(pos->second);
    mSymbols.erase(pos);
}

void SymbolTable::ClrEntry(const std::string& name)
{
    WriteLock lock(mLock);
    auto pos = mIndices.find(name);
    if (pos == mIndices.end())
        return;
    mSymbols.erase(pos->second);
    mIndices.erase(pos);
}

void SymbolTable::DoAssign(const Type& src)
{
    if (auto* table = dynamic_cast<const SymbolTable*>(&src); table && table != this)
        AssignFrom(*table);
}

void SymbolTable::DoRead(TokenReader& tr, const std::string& label, const Type*)
{
    std::string section = label.empty() ? "SymbolTable" : label;
    tr.ReadBegin(section);
    SymbolTable read;
    while (!tr.Eos(section)) {
        Token name;
        tr.Peek(name);
        if (!name.IsString())
            throw Exception("SymbolTable::DoRead", "symbol expected " + tr.FileLine(), 50);
        std::string symbol = tr.ReadString();
        tr.Peek(name);
        if (!name.IsInteger() || name.IntegerValue() <= 0 ||
            name.IntegerValue() > std::numeric_limits<Idx>::max())
            throw Exception("SymbolTable::DoRead", "index expected " + tr.FileLine(), 50);
        read.InsEntry(Idx(tr.ReadInteger()), symbol);
    }
    tr.ReadEnd(section);
    DoAssign(read);
}

void SymbolTable::DoWrite(TokenWriter& tw, const std::string& label, const Type*) const
{
    std::string section = label.empty() ? "SymbolTable" : label;
    std::map<Idx, std::string> sorted;
    {
        ReadLock lock(mLock);
        sorted.insert(mSymbols.begin(), mSymbols.end());
    }
    tw.WriteBegin(section);
    int columns = tw.Columns();
    tw.Columns(2);
    for (const auto& entry : sorted) {
        tw.WriteString(entry.second);
        tw.WriteInteger(entry.first);
    }
    tw.WriteEnd(section);
    tw.Columns(columns);
}

} // namespace orvane
