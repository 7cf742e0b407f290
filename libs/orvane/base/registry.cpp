/*
 * Keeps the program's run-time catalogues of types and functions: TypeRegistry holds compiled-in
 * prototypes by name and by run-time class, and FunctionRegistry holds function definitions and
 * the factories matched with them by name. Documentation, with its TypeDefinition and
 * FunctionDefinition subclasses, reads and writes the token form of an entry, and the subclasses
 * extend the body through DoReadElement and DoWriteBody. LoadRegistry reads a whole registry file
 * into temporaries before it touches either singleton, then adds documentation to known types and
 * gives each read function the factory of its name. A Function object made by a factory keeps a
 * pointer to its definition, selects one signature variant, fills and type-checks its parameter
 * slots and runs DoExecute.
 */
#include "registry.h"
#include "consoleout.h"
#include "exception.h"
#include "tokenreader.h"
#include "tokenwriter.h"

#include <typeinfo>

namespace orvane {

// Documentation

void Documentation::Clear()
{
    mName.clear();
    mSection.clear();
    mTextDoc.clear();
    mHtmlDoc.clear();
    mDescription.clear();
}

void Documentation::DoAssign(const Type& src)
{
    // Copies only when src is a Documentation; any other Type leaves this object unchanged.
    if (auto* d = dynamic_cast<const Documentation*>(&src)) {
        mName = d->mName;
        mSection = d->mSection;
        mTextDoc = d->mTextDoc;
        mHtmlDoc = d->mHtmlDoc;
        mDescription = d->mDescription;
    }
}

bool Documentation::DoEqual(const Type& other) const
{
    auto* d = dynamic_cast<const Documentation*>(&other);
    // A failed cast means false, so no Documentation equals an object of another class.
    return d && mName == d->mName && mSection == d->mSection && mTextDoc == d->mTextDoc &&
           mHtmlDoc == d->mHtmlDoc && mDescription == d->mDescription;
}

void Documentation::DoRead(TokenReader& tr, const std::string& label, const Type*)
{
    // An empty label falls back to the subclass's tag, e.g. "FunctionDefinition", and the same tag
    // is then required at the end marker.
    std::string tag = label.empty() ? DefaultLabel() : label;
    Token begin;
    tr.ReadBegin(tag, begin);
    mName = begin.AttributeStringValue("name");
    mSection = begin.AttributeStringValue("section");
    mHtmlDoc = begin.AttributeStringValue("page");
    // Each pass consumes at least one token, either through DoReadElement or by the skip below, so
    // the loop moves on toward the end marker.
    while (!tr.Eos(tag)) {
        Token next;
        tr.Peek(next);
        if (DoReadElement(tr, next))
            continue;
        // An unknown section is dropped as a whole: its begin token is taken, then ReadEnd is
        // called with its own name.
        if (next.IsBegin()) {
            tr.Get(next);
            tr.ReadEnd(next.StringValue());
        } else {
            tr.Get(next);
        }
    }
    tr.ReadEnd(tag);
}

bool Documentation::DoReadElement(TokenReader& tr, const Token& next)
{
    // A Description section holds one string; any other bare string in the body is the plain-text
    // line, and a later one replaces an earlier one.
    if (next.IsBegin("Description")) {
        tr.ReadBegin("Description");
        mDescription = tr.ReadString();
        tr.ReadEnd("Description");
        return true;
    }
    if (!next.IsString())
        return false;
    mTextDoc = tr.ReadString();
    return true;
}

void Documentation::DoWrite(TokenWriter& tw, const std::string& label, const Type*) const
{
    std::string tag = label.empty() ? DefaultLabel() : label;
    Token begin;
    begin.SetBegin(tag);
    // The name is written even when empty; section and page only when set.
    begin.InsAttributeString("name", mName);
    if (!mSection.empty())
        begin.InsAttributeString("section", mSection);
    if (!mHtmlDoc.empty())
        begin.InsAttributeString("page", mHtmlDoc);
    tw.Write(begin);
    DoWriteBody(tw);
    tw.WriteEnd(tag);
}

void Documentation::DoWriteBody(TokenWriter& tw) const
{
    // DoReadElement takes these two in either order, so writing the text first is not required by
    // the reader.
    if (!mTextDoc.empty()) {
        Token text;
        text.SetString(mTextDoc);
        tw.Write(text);
    }
    if (!mDescription.empty()) {
        tw.WriteBegin("Description");
        tw.WriteString(mDescription);
        tw.WriteEnd("Description");
    }
}

// TypeDefinition

TypeDefinition::TypeDefinition(const std::string& name, Type* prototype) : mPrototype(prototype)
{
    mName = name;
}

// Deep-copies the prototype through its Copy, so every TypeDefinition owns its own; a definition
// without prototype copies to one without.
TypeDefinition::TypeDefinition(const TypeDefinition& other)
    : Documentation(other), mPrototype(other.mPrototype ? other.mPrototype->Copy() : nullptr),
      mXElementTag(other.mXElementTag)
{
}

void TypeDefinition::DoAssign(const Type& src)
{
    Documentation::DoAssign(src);
    if (auto* d = dynamic_cast<const TypeDefinition*>(&src)) {
        // Replaces the owned prototype with a copy of the source's, freeing the old one; a null
        // source prototype leaves this one null.
        mPrototype.reset(d->mPrototype ? d->mPrototype->Copy() : nullptr);
        mXElementTag = d->mXElementTag;
    }
}

// TypeRegistry

TypeRegistry* TypeRegistry::G()
{
    // Built on the first call, so AutoRegisterType objects that run during static initialisation
    // find it ready.
    static TypeRegistry instance;
    return &instance;
}

TypeRegistry::TypeRegistry()
{
    // The three basic types are in place before any other insert, since every path to the registry
    // goes through G.
    Insert("Boolean", new Boolean);
    Insert("Integer", new Integer);
    Insert("String", new String);
}

void TypeRegistry::Insert(TypeDefinition* definition)
{
    // operator[] creates an empty slot for a new name.
    auto& slot = mDefinitions[definition->Name()];
    // The class index holds raw pointers into mDefinitions, so the entry of the definition being
    // replaced is removed before reset destroys it.
    if (slot && slot->Prototype())
        mByClass.erase(std::type_index(typeid(*slot->Prototype())));
    slot.reset(definition);
    if (const Type* prototype = definition->Prototype())
        mByClass[std::type_index(typeid(*prototype))] = definition;
}

void TypeRegistry::Insert(const std::string& name, Type* prototype)
{
    Insert(new TypeDefinition(name, prototype));
}

bool TypeRegistry::Exists(const std::string& name) const
{
    return mDefinitions.count(name) > 0;
}

const TypeDefinition* TypeRegistry::Definitionp(const std::string& name) const
{
    auto it = mDefinitions.find(name);
    return it == mDefinitions.end() ? nullptr : it->second.get();
}

TypeDefinition* TypeRegistry::Definitionp(const std::string& name)
{
    auto it = mDefinitions.find(name);
    return it == mDefinitions.end() ? nullptr : it->second.get();
}

const TypeDefinition* TypeRegistry::Definitionp(const Type& obj) const
{
    // Keyed by the exact dynamic class of obj: an object of an unregistered subclass finds nothing
    // even when its base class is registered.
    auto it = mByClass.find(std::type_index(typeid(obj)));
    return it == mByClass.end() ? nullptr : it->second;
}

std::string TypeRegistry::TypeName(const Type& obj) const
{
    const TypeDefinition* definition = Definitionp(obj);
    return definition ? definition->Name() : std::string();
}

Type* TypeRegistry::NewObject(const std::string& name) const
{
    const TypeDefinition* definition = Definitionp(name);
    // A name registered without prototype is refused like an unknown one, with code 47.
    if (!definition || !definition->Prototype())
        throw Exception("TypeRegistry::NewObject", "unknown type " + name, 47);
    return definition->NewObject();
}

std::vector<std::string> TypeRegistry::Names() const
{
    std::vector<std::string> names;
    // Sorted by name, since mDefinitions is an ordered map.
    for (const auto& entry : mDefinitions)
        names.push_back(entry.first);
    return names;
}

Type* NewOrvaneObject(const std::string& typeName)
{
    return TypeRegistry::G()->NewObject(typeName);
}

std::string OrvaneTypeName(const Type& obj)
{
    return TypeRegistry::G()->TypeName(obj);
}

// Parameter and Signature

std::string Parameter::AStr(ParamAttr attr)
{
    switch (attr) {
    case In: return "In";
    case Out: return "Out";
    case InOut: return "InOut";
    // Any value outside the three named ones maps to "UnDef".
    default: return "UnDef";
    }
}

Parameter::ParamAttr Parameter::AttrFromStr(const std::string& text)
{
    // Matching is exact and case-sensitive: "inout" gives UnDef, which Signature::Read rejects.
    if (text == "In")
        return In;
    if (text == "Out")
        return Out;
    if (text == "InOut")
        return InOut;
    return UnDef;
}

bool Parameter::operator==(const Parameter& other) const
{
    return mName == other.mName && mType == other.mType && mAttr == other.mAttr &&
           mCReturn == other.mCReturn;
}

void Signature::Read(TokenReader& tr)
{
    Token begin;
    tr.ReadBegin("Signature", begin);
    mName = begin.AttributeStringValue("name");
    // Reading replaces the parameters rather than appending to them.
    mParameters.clear();
    // A token that cannot begin or go on a parameter (a number, a section, a name without
    // its type and attribute) is passed over alone: a reader that keeps its file as read
    // names it. A parameter of all three parts with another attribute is an error.
    Token next;
    while (!tr.Eos("Signature")) {
        if (!tr.Peek().IsString()) {
            tr.Get(next);
            if (next.IsBegin())
                tr.ReadEnd(next.StringValue());
            continue;
        }
        Parameter p;
        p.mName = tr.ReadString();
        // A parameter missing its type or attribute is dropped: the strings read so far are lost
        // and the loop goes on from the next token.
        if (!tr.Peek().IsString())
            continue;
        p.mType = tr.ReadString();
        if (!tr.Peek().IsOption())
            continue;
        p.mAttr = Parameter::AttrFromStr(tr.ReadOption());
        if (p.mAttr == Parameter::UnDef)
            throw Exception("Signature::Read", "parameter attribute In, Out or InOut expected " +
                                                   tr.FileLine(), 52);
        // CReturn is optional and only taken right after the attribute; a failed Peek leaves
        // mCReturn false.
        if (tr.Peek(next) && next.IsOption() && next.StringValue() == "CReturn") {
            tr.Get(next);
            p.mCReturn = true;
        }
        mParameters.push_back(p);
    }
    tr.ReadEnd("Signature");
}

void Signature::Write(TokenWriter& tw) const
{
    Token begin;
    begin.SetBegin("Signature");
    begin.InsAttributeString("name", mName);
    tw.Write(begin);
    // Each parameter is written as name, type and attribute option, with CReturn only when set, in
    // the order Read expects.
    for (const Parameter& p : mParameters) {
        tw.WriteString(p.mName);
        tw.WriteString(p.mType);
        tw.WriteOption(Parameter::AStr(p.mAttr));
        if (p.mCReturn)
            tw.WriteOption("CReturn");
        tw.WriteString("\n");
    }
    tw.WriteEnd("Signature");
}

// FunctionDefinition

FunctionDefinition::FunctionDefinition(const FunctionDefinition& other)
    : Documentation(other), mVariants(other.mVariants), mFactory(other.mFactory)
{
}

void FunctionDefinition::Clear()
{
    Documentation::Clear();
    mVariants.clear();
}

int FunctionDefinition::VariantIndex(const std::string& name) const
{
    // Linear search returning the first variant of that name, or -1; a later variant with a
    // duplicate name is never found.
    for (std::size_t i = 0; i < mVariants.size(); ++i)
        if (mVariants[i].Name() == name)
            return int(i);
    return -1;
}

Function* FunctionDefinition::NewFunction() const
{
    // An empty std::function is refused with code 47 rather than called.
    if (!mFactory)
        throw Exception("FunctionDefinition::NewFunction", "no implementation of function " + mName, 47);
    // The new Function keeps this pointer, so the definition must outlive it.
    return mFactory(this);
}

void FunctionDefinition::DoAssign(const Type& src)
{
    Documentation::DoAssign(src);
    if (auto* d = dynamic_cast<const FunctionDefinition*>(&src)) {
        mVariants = d->mVariants;
        mFactory = d->mFactory;
    }
}

bool FunctionDefinition::DoEqual(const Type& other) const
{
    auto* d = dynamic_cast<const FunctionDefinition*>(&other);
    // The factory is not compared: definitions with equal documentation and variants are equal
    // whatever their factories.
    return d && Documentation::DoEqual(other) && mVariants == d->mVariants;
}

bool FunctionDefinition::DoReadElement(TokenReader& tr, const Token& next)
{
    // A lone Signature and each one inside VariantSignatures are appended in file order, so
    // variant 0 is the first one read.
    if (next.IsBegin("Signature")) {
        Signature signature;
        signature.Read(tr);
        mVariants.push_back(signature);
        return true;
    }
    if (next.IsBegin("VariantSignatures")) {
        tr.ReadBegin("VariantSignatures");
        while (!tr.Eos("VariantSignatures")) {
            Signature signature;
            signature.Read(tr);
            mVariants.push_back(signature);
        }
        tr.ReadEnd("VariantSignatures");
        return true;
    }
    return Documentation::DoReadElement(tr, next);
}

void FunctionDefinition::DoWriteBody(TokenWriter& tw) const
{
    Documentation::DoWriteBody(tw);
    for (const Signature& signature : mVariants)
        signature.Write(tw);
}

// FunctionRegistry

FunctionRegistry* FunctionRegistry::G()
{
    // Built on the first call, so AutoRegisterFunction can add factories during static
    // initialisation.
    static FunctionRegistry instance;
    return &instance;
}

void FunctionRegistry::InsertFactory(const std::string& name, FunctionDefinition::Factory factory)
{
    // A second factory of the same name replaces the first.
    mFactories[name] = std::move(factory);
}

const FunctionDefinition::Factory* FunctionRegistry::Factory(const std::string& name) const
{
    auto it = mFactories.find(name);
    // The pointer refers to the stored factory itself, not to a copy.
    return it == mFactories.end() ? nullptr : &it->second;
}

void FunctionRegistry::Insert(FunctionDefinition* definition)
{
    // The replaced definition is destroyed, so no Function built from it may still be in use.
    mDefinitions[definition->Name()].reset(definition);
}

bool FunctionRegistry::Exists(const std::string& name) const
{
    return mDefinitions.count(name) > 0;
}

const FunctionDefinition* FunctionRegistry::Definitionp(const std::string& name) const
{
    auto it = mDefinitions.find(name);
    return it == mDefinitions.end() ? nullptr : it->second.get();
}

std::vector<std::string> FunctionRegistry::Names() const
{
    std::vector<std::string> names;
    for (const auto& entry : mDefinitions)
        names.push_back(entry.first);
    return names;
}

void FunctionRegistry::Erase(const std::string& name)
{
    // Destroys that definition; its factory stays, so a later LoadRegistry can match the name
    // again.
    mDefinitions.erase(name);
}

void FunctionRegistry::Clear()
{
    // Only definitions go; the registered factories stay.
    mDefinitions.clear();
}

// Function

Function::Function(const FunctionDefinition* definition) : mpDefinition(definition)
{
    // Starts on the first variant when there is one, so the parameter slots exist at once;
    // otherwise no variant is selected and there are no slots.
    if (mpDefinition && mpDefinition->VariantsSize() > 0)
        Variant(0);
}

Function::~Function() = default;

int Function::VariantsSize() const
{
    return mpDefinition ? mpDefinition->VariantsSize() : 0;
}

void Function::Variant(int n)
{
    // -1 selects no variant: a Lua script has none and runs without parameters.
    if (n == -1) {
        mVariantIndex = -1;
        mParams.clear();
        return;
    }
    if (!mpDefinition || n < 0 || n >= mpDefinition->VariantsSize())
        throw Exception("Function::Variant", "invalid variant " + std::to_string(n), 48);
    mVariantIndex = n;
    // Clearing before the resize frees the objects the old slots owned; the new slots start empty,
    // one per parameter of the signature.
    mParams.clear();
    mParams.resize(std::size_t(mpDefinition->Variant(n).Size()));
}

void Function::Variant(const std::string& name)
{
    int index = mpDefinition ? mpDefinition->VariantIndex(name) : -1;
    if (index < 0)
        throw Exception("Function::Variant", "unknown variant " + name, 48);
    Variant(index);
}

const Signature* Function::Variantp() const
{
    if (!mpDefinition || mVariantIndex < 0)
        return nullptr;
    return &mpDefinition->Variant(mVariantIndex);
}

void Function::ParamValue(int i, Type* obj)
{
    if (i < 0 || i >= ParamsSize())
        throw Exception("Function::ParamValue", "parameter index out of range", 48);
    Slot& slot = mParams[std::size_t(i)];
    // Any object the slot owned from AllocateValues is freed before the unowned pointer is stored.
    slot.mOwned.reset();
    slot.mpValue = obj;
}

Type* Function::ParamValue(int i) const
{
    if (i < 0 || i >= ParamsSize())
        throw Exception("Function::ParamValue", "parameter index out of range", 48);
    return mParams[std::size_t(i)].mpValue;
}

void Function::AllocateValues()
{
    // With no variant selected there are no slots, so the loop never reaches a null signature.
    const Signature* signature = Variantp();
    for (int i = 0; i < ParamsSize(); ++i) {
        Slot& slot = mParams[std::size_t(i)];
        // Values set through ParamValue are kept; only empty slots get a new object.
        if (slot.mpValue)
            continue;
        // NewOrvaneObject throws for an unknown type name; slots filled before that keep their
        // objects.
        slot.mOwned.reset(NewOrvaneObject(signature->At(i).mType));
        slot.mpValue = slot.mOwned.get();
    }
}

void Function::FreeValues()
{
    // Owned objects are freed; borrowed ones are only forgotten.
    for (Slot& slot : mParams) {
        slot.mOwned.reset();
        slot.mpValue = nullptr;
    }
}

bool Function::TypeCheck(int i)
{
    // An index out of range gives false, not an exception.
    if (i < 0 || i >= ParamsSize())
        return false;
    return DoTypeCheck(i);
}

bool Function::DoTypeCheck(int i)
{
    const Type* value = ParamValue(i);
    if (!value)
        return false;
    const TypeDefinition* definition = TypeRegistry::G()->Definitionp(Variantp()->At(i).mType);
    // The prototype registered for the declared type name decides through Cast; a name that is
    // unknown or has no prototype fails the check.
    return definition && definition->Prototype() && definition->Prototype()->Cast(value);
}

void Function::Execute()
{
    // No variant throws before any check, and DoExecute runs only once every parameter has passed,
    // so it can rely on their types.
    if (!Variantp())
        throw Exception("Function::Execute", "no variant selected", 48);
    for (int i = 0; i < ParamsSize(); ++i)
        if (!TypeCheck(i))
            throw Exception("Function::Execute", "type mismatch of parameter " +
                                                     Variantp()->At(i).mName, 48);
    DoExecute();
}

// Registry file

void LoadRegistry(const std::string& fileName)
{
    TokenReader tr(fileName);
    tr.ReadBegin("Registry");
    std::vector<std::unique_ptr<FunctionDefinition>> functions;
    // Types are kept by value and functions by owning pointer, and both are applied only after the
    // end marker, so a throw from a malformed file leaves both registries as they were.
    std::vector<TypeDefinition> types;
    while (!tr.Eos("Registry")) {
        Token next;
        tr.Peek(next);
        if (next.IsBegin("TypeDefinition")) {
            TypeDefinition definition;
            definition.Read(tr);
            types.push_back(definition);
        } else if (next.IsBegin("FunctionDefinition")) {
            auto definition = std::make_unique<FunctionDefinition>();
            definition->Read(tr);
            functions.push_back(std::move(definition));
        } else {
            // Only the two definition kinds may stand at the top level; anything else stops the
            // load with code 50.
            throw Exception("LoadRegistry", "TypeDefinition or FunctionDefinition expected " +
                                                tr.FileLine(), 50);
        }
    }
    tr.ReadEnd("Registry");

    // The whole file was read: only now change the registries.
    for (const TypeDefinition& read : types) {
        TypeDefinition* known = TypeRegistry::G()->Definitionp(read.Name());
        if (!known) {
            Warning("LoadRegistry(): no implementation of type " + read.Name());
            continue;
        }
        // Only the documentation comes from the file; the name, prototype and element tag of the
        // compiled-in type stay.
        known->Section(read.Section());
        known->TextDoc(read.TextDoc());
        known->HtmlDoc(read.HtmlDoc());
        known->Description(read.Description());
    }
    for (auto& definition : functions) {
        // A function is registered only when a compiled-in factory of the same name exists; the
        // others are warned about and freed with the vector.
        const FunctionDefinition::Factory* factory = FunctionRegistry::G()->Factory(definition->Name());
        if (!factory) {
            Warning("LoadRegistry(): no implementation of function " + definition->Name());
            continue;
        }
        definition->SetFactory(*factory);
        // Ownership moves to the registry, replacing any earlier definition of that name.
        FunctionRegistry::G()->Insert(definition.release());
    }
}

} // namespace orvane
