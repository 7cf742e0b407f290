/*
 * The base object protocol: public non-virtual Read, Write and To* functions wrap protected
 * virtual Do* hooks that subclasses override. Read clears the object first and turns bad_alloc
 * into an Exception. Writing to a file names the top marker after the registered type and the
 * object, then closes the writer so the temporary file is renamed into place. Assign and Equal
 * test for self and class compatibility before they call their hooks. Boolean, Integer and String
 * read and write one value inside their own labelled section.
 */
#include "type.h"
#include "exception.h"
#include "registry.h"
#include "tokenreader.h"
#include "tokenwriter.h"

#include <new>
#include <typeinfo>

namespace orvane {

Type::~Type() = default;

Type* Type::New() const
{
    return new Type;
}

Type* Type::Copy() const
{
    return new Type(*this);
}

Type* Type::PrivateCopy() const
{
    return Copy();
}

const Type* Type::Cast(const Type* other) const
{
    return other;
}

void Type::Clear()
{
}

Type& Type::Assign(const Type& src)
{
    // Without this guard, Clear() would empty src before DoAssign could copy it.
    if (&src == this)
        return *this;
    Clear();
    // The base Cast accepts every object; Elementary narrows it with dynamic_cast, so an Integer
    // assigned from a String stays cleared at 0.
    if (Cast(&src))
        DoAssign(src);
    return *this;
}

Type& Type::operator=(const Type& src)
{
    return Assign(src);
}

bool Type::Equal(const Type& other) const
{
    if (&other == this)
        return true;
    // Compares dynamic classes: an Integer never equals a Boolean, whatever their values.
    if (typeid(*this) != typeid(other))
        return false;
    return DoEqual(other);
}

bool Type::operator==(const Type& other) const
{
    return Equal(other);
}

bool Type::operator!=(const Type& other) const
{
    return !Equal(other);
}

void Type::Name(const std::string&)
{
}

const std::string& Type::Name() const
{
    // A static, so the returned reference stays valid after the call.
    static const std::string empty;
    return empty;
}

void Type::XWrite(TokenWriter& tw, const std::string& label, const Type* context) const
{
    DoXWrite(tw, label, context);
}

// Reading and writing are where an object meets files of any size: running out of memory
// there is a failure of that file, reported like any other.
void Type::Read(TokenReader& tr, const std::string& label, const Type* context)
{
    // Starting from a cleared object keeps old content from mixing with what is read; on bad_alloc
    // the partial result is cleared again.
    Clear();
    try {
        DoRead(tr, label, context);
    } catch (const std::bad_alloc&) {
        Clear();
        throw Exception("Type::Read", "out of memory while reading " + tr.FileLine(), 1);
    }
}

void Type::Read(const std::string& fileName, const std::string& label, const Type* context)
{
    TokenReader tr(fileName);
    Read(tr, label, context);
}

void Type::FromString(const std::string& text, const std::string& label, const Type* context)
{
    TokenReader tr(TokenReader::String, text);
    Read(tr, label, context);
}

void Type::Write(TokenWriter& tw, const std::string& label, const Type* context) const
{
    try {
        DoWrite(tw, label, context);
    } catch (const std::bad_alloc&) {
        throw Exception("Type::Write", "out of memory while writing " + tw.FileName(), 2);
    }
}

void Type::Write(const std::string& fileName, const std::string& label, const Type* context) const
{
    // If Write throws, the writer is destroyed during unwinding, abandons its temporary file and
    // leaves the old file as it was.
    TokenWriter tw(fileName);
    std::vector<std::pair<std::string, std::string>> attributes;
    // An empty type name or object name adds no attribute; the writer also skips any attribute the
    // top marker already carries.
    if (!TypeName().empty())
        attributes.emplace_back("ftype", TypeName());
    if (!Name().empty())
        attributes.emplace_back("name", Name());
    tw.TopAttributes(attributes);
    Write(tw, label, context);
    // Close performs the rename and throws on failure; leaving it to the destructor would reduce a
    // failure to a warning.
    tw.Close();
}

void Type::DWrite(TokenWriter& tw, const std::string& label, const Type* context) const
{
    DoDWrite(tw, label, context);
}

void Type::SWrite(TokenWriter& tw) const
{
    DoSWrite(tw);
}

std::string Type::ToString(const std::string& label, const Type* context) const
{
    TokenWriter tw(TokenWriter::String);
    // Calls DoWrite directly, so a bad_alloc here is not turned into an Exception as Write does;
    // Close only ends the last line.
    DoWrite(tw, label, context);
    tw.Close();
    return tw.Str();
}

std::string Type::ToText(const std::string& label, const Type* context) const
{
    return ToString(label, context);
}

std::string Type::ToDText(const std::string& label, const Type* context) const
{
    TokenWriter tw(TokenWriter::String);
    DoDWrite(tw, label, context);
    tw.Close();
    return tw.Str();
}

std::string Type::ToSText() const
{
    TokenWriter tw(TokenWriter::String);
    DoSWrite(tw);
    tw.Close();
    return tw.Str();
}

const TypeDefinition* Type::TypeDefinitionp() const
{
    return TypeRegistry::G()->Definitionp(*this);
}

const std::string& Type::TypeName() const
{
    static const std::string empty;
    const TypeDefinition* definition = TypeDefinitionp();
    // An unregistered type has no definition and gets the empty name.
    return definition ? definition->Name() : empty;
}

void Type::DoAssign(const Type&)
{
}

bool Type::DoEqual(const Type&) const
{
    return true;
}

void Type::DoRead(TokenReader& tr, const std::string& label, const Type*)
{
    std::string tag = XBeginTag(label, "Void");
    tr.ReadBegin(tag);
    tr.ReadEnd(tag);
}

void Type::DoWrite(TokenWriter& tw, const std::string& label, const Type*) const
{
    std::string tag = XBeginTag(label, "Void");
    tw.WriteBegin(tag);
    tw.WriteEnd(tag);
}

void Type::DoXWrite(TokenWriter& tw, const std::string& label, const Type* context) const
{
    DoWrite(tw, label, context);
}

void Type::DoDWrite(TokenWriter& tw, const std::string& label, const Type* context) const
{
    DoWrite(tw, label, context);
}

void Type::DoSWrite(TokenWriter& tw) const
{
    // Unregistered types are reported as "unregistered" rather than with an empty name.
    tw.WriteComment(" Type: " + (TypeName().empty() ? std::string("unregistered") : TypeName()));
}

std::string Type::XBeginTag(const std::string& label, const std::string& fallback) const
{
    // E.g. an Integer with no label and no registered name opens the section "Integer".
    if (!label.empty())
        return label;
    if (!TypeName().empty())
        return TypeName();
    return fallback;
}

// Elementary types: <Label> value </Label>

void Boolean::DoRead(TokenReader& tr, const std::string& label, const Type*)
{
    std::string tag = XBeginTag(label, "Boolean");
    tr.ReadBegin(tag);
    Token token;
    // Peek leaves the token unread, so it can be checked before a reader call that would throw.
    // Any integer is accepted (nonzero is true), as are the words true and false; "yes" throws.
    tr.Peek(token);
    if (token.IsInteger())
        mCValue = tr.ReadInteger() != 0;
    else if (token.IsString() && (token.StringValue() == "true" || token.StringValue() == "false"))
        mCValue = tr.ReadString() == "true";
    else
        throw Exception("Boolean::DoRead", "boolean expected " + tr.FileLine(), 50);
    tr.ReadEnd(tag);
}

void Boolean::DoWrite(TokenWriter& tw, const std::string& label, const Type*) const
{
    std::string tag = XBeginTag(label, "Boolean");
    tw.WriteBegin(tag);
    // The words go out bare, since neither parses as a number.
    tw.WriteString(mCValue ? "true" : "false");
    tw.WriteEnd(tag);
}

void Integer::DoRead(TokenReader& tr, const std::string& label, const Type*)
{
    std::string tag = XBeginTag(label, "Integer");
    tr.ReadBegin(tag);
    mCValue = tr.ReadInteger();
    tr.ReadEnd(tag);
}

void Integer::DoWrite(TokenWriter& tw, const std::string& label, const Type*) const
{
    std::string tag = XBeginTag(label, "Integer");
    tw.WriteBegin(tag);
    tw.WriteInteger(mCValue);
    tw.WriteEnd(tag);
}

void String::DoRead(TokenReader& tr, const std::string& label, const Type*)
{
    std::string tag = XBeginTag(label, "String");
    tr.ReadBegin(tag);
    mCValue = tr.ReadString();
    tr.ReadEnd(tag);
}

void String::DoWrite(TokenWriter& tw, const std::string& label, const Type*) const
{
    std::string tag = XBeginTag(label, "String");
    tw.WriteBegin(tag);
    Token value; // a token, so that a value "\n" stays a string
    value.SetString(mCValue);
    tw.Write(value);
    tw.WriteEnd(tag);
}

} // namespace orvane
