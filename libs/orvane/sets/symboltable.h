#pragma once

#include "orvane/containers/baseset.h"

#include <shared_mutex>
#include <string>
#include <unordered_map>

namespace orvane {

// Symbolic names of indices: name to index and back. Name sets refer to a table and
// compare tables by identity, never by content. The events of all generators share the
// global event table.
//
// A valid symbol is a non-empty text without white space, control characters and double
// quotes, so that it stands as one string token.
//
// A table is behind a reader-writer lock: a worker thread that reads a file enters event
// names into the global table while the GUI thread looks names up. Entries are never
// moved by later insertions, so a symbol handed out stays valid until its entry is cleared.
class SymbolTable : public Type {
public:
    SymbolTable() = default;
    SymbolTable(const SymbolTable& other);
    SymbolTable& operator=(const SymbolTable& other);

    static SymbolTable* GlobalEventSymbolTablep();
    static bool ValidSymbol(const std::string& name);

    SymbolTable* New() const override { return new SymbolTable; }
    SymbolTable* Copy() const override { return new SymbolTable(*this); }
    const Type* Cast(const Type* other) const override { return dynamic_cast<const SymbolTable*>(other); }
    void Clear() override;
    // Identity: a table equals only itself.
    bool Equal(const Type& other) const override { return &other == this; }
    void Name(const std::string& name) override { mName = name; }
    const std::string& Name() const override { return mName; }

    std::size_t Size() const;
    // 0 for an unknown name.
    Idx Index(const std::string& name) const;
    // Empty for an unknown index.
    const std::string& Symbol(Idx index) const;
    bool Exists(Idx index) const;
    bool Exists(const std::string& name) const;
    Idx MaxIndex() const;
    // The index of name, entered with a new index when it is not known yet.
    Idx InsEntry(const std::string& name);
    // Enters name under index; throws when either is taken by another entry.
    Idx InsEntry(Idx index, const std::string& name);
    void ClrEntry(Idx index);
    void ClrEntry(const std::string& name);

protected:
    void DoAssign(const Type& src) override;
    // <SymbolTable> "name" index ... </SymbolTable>
    void DoRead(TokenReader& tr, const std::string& label, const Type* context) override;
    void DoWrite(TokenWriter& tw, const std::string& label, const Type* context) const override;

private:
    void CheckSymbol(const std::string& whoami, const std::string& name) const;
    void AssignFrom(const SymbolTable& other);

    mutable std::shared_mutex mLock;
    std::string mName = "SymbolTable";
    std::unordered_map<std::string, Idx> mIndices;
    std::unordered_map<Idx, std::string> mSymbols;
    Idx mMaxIndex = 0;
};

} // namespace orvane
