#pragma once

#include "type.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace orvane {

class Token;
class Function;

// Documentation shared by type and function definitions: a name, the menu section the
// entry belongs to, a plain-text line, the name of its HTML reference page and a longer
// plain-text description for that page (token section <Description> "..." </Description>).
class Documentation : public Type {
public:
    void Name(const std::string& name) override { mName = name; }
    const std::string& Name() const override { return mName; }
    const std::string& Section() const { return mSection; }
    void Section(const std::string& section) { mSection = section; }
    const std::string& TextDoc() const { return mTextDoc; }
    void TextDoc(const std::string& text) { mTextDoc = text; }
    const std::string& HtmlDoc() const { return mHtmlDoc; }
    void HtmlDoc(const std::string& page) { mHtmlDoc = page; }
    const std::string& Description() const { return mDescription; }
    void Description(const std::string& text) { mDescription = text; }
    void Clear() override;

protected:
    void DoAssign(const Type& src) override;
    bool DoEqual(const Type& other) const override;
    // Reads name, section and page from the begin marker, then calls DoReadElement for
    // every token of the body; what nobody takes is skipped.
    void DoRead(TokenReader& tr, const std::string& label, const Type* context) override;
    void DoWrite(TokenWriter& tw, const std::string& label, const Type* context) const override;
    virtual std::string DefaultLabel() const = 0;
    // Takes the next element of the body when it knows it; returns false otherwise.
    virtual bool DoReadElement(TokenReader& tr, const Token& next);
    virtual void DoWriteBody(TokenWriter& tw) const;

    std::string mName;
    std::string mSection;
    std::string mTextDoc;
    std::string mHtmlDoc;
    std::string mDescription;
};

class TypeDefinition : public Documentation {
public:
    TypeDefinition() = default;
    TypeDefinition(const std::string& name, Type* prototype);
    TypeDefinition(const TypeDefinition& other);
    Type* New() const override { return new TypeDefinition; }
    Type* Copy() const override { return new TypeDefinition(*this); }

    // The registered prototype (owned), or null.
    const Type* Prototype() const { return mPrototype.get(); }
    // A new object of this type; caller owns; null without prototype.
    Type* NewObject() const { return mPrototype ? mPrototype->New() : nullptr; }
    // The tag of one element in the XML form of a set type; empty: the set's default.
    const std::string& XElementTag() const { return mXElementTag; }
    void XElementTag(const std::string& tag) { mXElementTag = tag; }

protected:
    void DoAssign(const Type& src) override;
    std::string DefaultLabel() const override { return "TypeDefinition"; }

private:
    std::unique_ptr<Type> mPrototype;
    std::string mXElementTag;
};

// The run-time type registry: compiled-in prototypes by name, with the documentation that
// LoadRegistry adds from the registry file.
class TypeRegistry {
public:
    static TypeRegistry* G();

    // Takes ownership; replaces a definition of the same name.
    void Insert(TypeDefinition* definition);
    void Insert(const std::string& name, Type* prototype);
    bool Exists(const std::string& name) const;
    const TypeDefinition* Definitionp(const std::string& name) const;
    TypeDefinition* Definitionp(const std::string& name);
    // The definition whose prototype has the run-time class of obj, or null.
    const TypeDefinition* Definitionp(const Type& obj) const;
    std::string TypeName(const Type& obj) const;
    // A new object of that type; caller owns; throws for an unknown name.
    Type* NewObject(const std::string& name) const;
    std::vector<std::string> Names() const;

private:
    TypeRegistry();
    std::map<std::string, std::unique_ptr<TypeDefinition>> mDefinitions;
    std::unordered_map<std::type_index, const TypeDefinition*> mByClass;
};

Type* NewOrvaneObject(const std::string& typeName);
std::string OrvaneTypeName(const Type& obj);

// A parameter of a signature: its name, its registered type and whether it is read,
// written or both.
struct Parameter {
    enum ParamAttr { UnDef = 0, In = 1, Out = 2, InOut = 3 };
    std::string mName;
    std::string mType;
    ParamAttr mAttr = In;
    bool mCReturn = false;

    static std::string AStr(ParamAttr attr);
    static ParamAttr AttrFromStr(const std::string& text);
    bool operator==(const Parameter& other) const;
};

class Signature {
public:
    Signature() = default;
    explicit Signature(const std::string& name) : mName(name) {}
    const std::string& Name() const { return mName; }
    void Name(const std::string& name) { mName = name; }
    int Size() const { return int(mParameters.size()); }
    const Parameter& At(int i) const { return mParameters.at(std::size_t(i)); }
    void Append(const Parameter& p) { mParameters.push_back(p); }
    void Append(const std::string& name, const std::string& type, Parameter::ParamAttr attr)
    {
        mParameters.push_back({name, type, attr, false});
    }
    bool operator==(const Signature& other) const
    {
        return mName == other.mName && mParameters == other.mParameters;
    }

    // <Signature name="..."> name type +In+ ... </Signature>
    void Read(TokenReader& tr);
    void Write(TokenWriter& tw) const;

private:
    std::string mName;
    std::vector<Parameter> mParameters;
};

// A registered function: its documentation, its variants (one signature each) and the
// factory of the objects that execute it.
class FunctionDefinition : public Documentation {
public:
    using Factory = std::function<Function*(const FunctionDefinition*)>;

    FunctionDefinition() = default;
    explicit FunctionDefinition(const std::string& name) { mName = name; }
    FunctionDefinition(const FunctionDefinition& other);
    Type* New() const override { return new FunctionDefinition; }
    Type* Copy() const override { return new FunctionDefinition(*this); }
    const Type* Cast(const Type* other) const override { return dynamic_cast<const FunctionDefinition*>(other); }
    void Clear() override;

    int VariantsSize() const { return int(mVariants.size()); }
    const Signature& Variant(int i) const { return mVariants.at(std::size_t(i)); }
    int VariantIndex(const std::string& name) const;
    void AppendVariant(const Signature& signature) { mVariants.push_back(signature); }
    void ClearVariants() { mVariants.clear(); }

    void SetFactory(Factory factory) { mFactory = std::move(factory); }
    bool HasFactory() const { return bool(mFactory); }
    // A new function object for this definition; caller owns; throws without factory.
    virtual Function* NewFunction() const;

protected:
    void DoAssign(const Type& src) override;
    bool DoEqual(const Type& other) const override;
    std::string DefaultLabel() const override { return "FunctionDefinition"; }
    bool DoReadElement(TokenReader& tr, const Token& next) override;
    void DoWriteBody(TokenWriter& tw) const override;

    std::vector<Signature> mVariants;
    Factory mFactory;
};

// The registered functions, and the compiled-in factories they are matched with by name.
class FunctionRegistry {
public:
    static FunctionRegistry* G();

    void InsertFactory(const std::string& name, FunctionDefinition::Factory factory);
    const FunctionDefinition::Factory* Factory(const std::string& name) const;
    // Takes ownership; replaces a definition of the same name.
    void Insert(FunctionDefinition* definition);
    bool Exists(const std::string& name) const;
    const FunctionDefinition* Definitionp(const std::string& name) const;
    std::vector<std::string> Names() const;
    void Erase(const std::string& name);
    void Clear();

private:
    std::map<std::string, FunctionDefinition::Factory> mFactories;
    std::map<std::string, std::unique_ptr<FunctionDefinition>> mDefinitions;
};

// The object that executes a registered function on parameter values.
class Function : public Type {
public:
    explicit Function(const FunctionDefinition* definition);
    ~Function() override;

    const FunctionDefinition* Definition() const { return mpDefinition; }
    int VariantsSize() const;
    int VariantIndex() const { return mVariantIndex; }
    // Selects a variant and resets the parameter values; -1 selects none (no parameters);
    // throws for any other invalid one.
    void Variant(int n);
    void Variant(const std::string& name);
    const Signature* Variantp() const;

    int ParamsSize() const { return int(mParams.size()); }
    // Sets parameter i to obj (not owned; null clears it).
    void ParamValue(int i, Type* obj);
    Type* ParamValue(int i) const;
    // Gives every unset parameter a new object of its type, owned by the function.
    void AllocateValues();
    void FreeValues();
    bool TypeCheck(int i);
    // Checks every parameter, then runs the function.
    void Execute();

protected:
    virtual bool DoTypeCheck(int i);
    virtual void DoExecute() = 0;
    // Parameter i as type T, or null.
    template <class T> T* Param(int i) const { return dynamic_cast<T*>(ParamValue(i)); }

    const FunctionDefinition* mpDefinition;
    int mVariantIndex = -1;

private:
    struct Slot {
        Type* mpValue = nullptr;
        std::unique_ptr<Type> mOwned;
    };
    std::vector<Slot> mParams;
};

// Compiled-in registration, used at static initialisation of the library that holds the
// class. Types register their prototype, functions their factory.
template <class T>
struct AutoRegisterType {
    explicit AutoRegisterType(const std::string& name) { TypeRegistry::G()->Insert(name, new T); }
};

template <class F>
struct AutoRegisterFunction {
    explicit AutoRegisterFunction(const std::string& name)
    {
        FunctionRegistry::G()->InsertFactory(
            name, [](const FunctionDefinition* definition) -> Function* { return new F(definition); });
    }
};

// Loads the registry file: the documentation of the compiled-in types and the definitions
// of the functions, matched with their factories by name. Throws for a missing or
// malformed file.
void LoadRegistry(const std::string& fileName);

} // namespace orvane
