#include "orvane/sets/symboltable.h"

#include <algorithm>
#include <limits>
#include <map>

namespace orvane {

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
    mIndices.clear();
    mSymbols.clear();
    mMaxIndex = 0;
}

Idx SymbolTable::Index(const std::string& name) const
{
    auto pos = mIndices.find(name);
    return pos == mIndices.end() ? 0 : pos->second;
}

const std::string& SymbolTable::Symbol(Idx index) const
{
    static const std::string none;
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
    auto pos = mIndices.find(name);
    if (pos != mIndices.end())
        return pos->second;
    CheckSymbol("SymbolTable::InsEntry", name);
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
    auto pos = mSymbols.find(index);
    if (pos == mSymbols.end())
        return;
    mIndices.erase(pos->second);
    mSymbols.erase(pos);
}

void SymbolTable::ClrEntry(const std::string& name)
{
    auto pos = mIndices.find(name);
    if (pos == mIndices.end())
        return;
    mSymbols.erase(pos->second);
    mIndices.erase(pos);
}

void SymbolTable::DoAssign(const Type& src)
{
    if (auto* table = dynamic_cast<const SymbolTable*>(&src)) {
        mIndices = table->mIndices;
        mSymbols = table->mSymbols;
        mMaxIndex = table->mMaxIndex;
    }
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
    std::map<Idx, std::string> sorted(mSymbols.begin(), mSymbols.end());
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
