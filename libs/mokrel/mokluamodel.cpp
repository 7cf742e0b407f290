/*
 * Keeps a Lua function definition or plain script as a MokModel. It reads and writes the object
 * inside its own labelled section, imports it from Lua source or a token file, and changes code,
 * documentation and signatures through Edit. Committed code is compiled in a throwaway Lua state;
 * the line of a syntax error is parsed from Lua's message and highlighted. The code that held the
 * error is stored, so the constructor's change handler drops the mark once the code differs.
 */
#include "mokluamodel.h"

#include "mokmodule.h"
#include "mokstyle.h"
#include "mokview.h"

#include "luaorvane/luafunctiondefinition.h"
#include "luaorvane/luastate.h"
#include "orvane/base/exception.h"
#include "orvane/base/token.h"
#include "orvane/base/regularfile.h"
#include "orvane/base/tokenreader.h"
#include "orvane/base/tokenwriter.h"

#include <lua.hpp>

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <memory>

namespace {

orvane::LuaFunctionDefinition& DefinitionOf(orvane::Type& object)
{
    // A reference dynamic_cast throws std::bad_cast when the object is not a
    // LuaFunctionDefinition.
    return dynamic_cast<orvane::LuaFunctionDefinition&>(object);
}

// The message of a syntax error in code, empty when it compiles. A state of its own:
// compiling needs no library and must not wait for a script that holds the interpreter.
std::string SyntaxError(const std::string& code, const std::string& name)
{
    // lua_close frees the state on every return path.
    std::unique_ptr<lua_State, void (*)(lua_State*)> L(luaL_newstate(), lua_close);
    // With no state to compile in, the code is reported as compiling.
    if (!L)
        return std::string();
    // The "=" prefix makes Lua use the name as given in its messages, for example "myfunc:3: ...".
    const std::string chunkName = "=" + name;
    if (luaL_loadbuffer(L.get(), code.data(), code.size(), chunkName.c_str()) == 0)
        return std::string();
    // On failure, luaL_loadbuffer leaves the message on top of the stack.
    const char* message = lua_tostring(L.get(), -1);
    return message ? message : "syntax error";
}

// "Prefix::Name" names a function of an extension; the workspace knows it as "Name".
QString LocalName(const QString& name)
{
    // The last "::" counts, so "a::b::Name" gives "Name".
    const int colons = name.lastIndexOf(QLatin1String("::"));
    return colons < 0 ? name : name.mid(colons + 2);
}

} // namespace

MokLuaModel::MokLuaModel(const QString& type, QObject* parent) : MokModel(type, parent)
{
    // A marked error belongs to the code it was found in: any other code (an edit, an
    // undo, a file read) takes the mark away.
    connect(this, &MokModel::NotifyObjectChanged, this, [this] {
        // Compared with the code the mark was made for, so a change that leaves the code the same
        // keeps the mark.
        if (!Highlites().isEmpty() && Code() != mMarkedCode)
            HighliteClear();
    });
}

MokView* MokLuaModel::NewView(QWidget* parent)
{
    using NewLuaView = MokView* (*)(QWidget* parent);
    // Resolved once, on the first view, from the separately loaded view library.
    static const auto newLuaView = reinterpret_cast<NewLuaView>(MokModuleFunction("libmokluaview.so", "MokNewLuaView"));
    MokView* view = newLuaView(parent);
    view->Model(this);
    return view;
}

bool MokLuaModel::IsPlainScript() const
{
    return OrvaneType() == QLatin1String("LuaPlainScript");
}

QString MokLuaModel::SectionLabel() const
{
    // For example "MokLuaFunctionDefinition".
    return QStringLiteral("Mok") + OrvaneType();
}

orvane::LuaFunctionDefinition* MokLuaModel::Definition() const
{
    return &DefinitionOf(*OrvaneObject());
}

void MokLuaModel::Read(orvane::TokenReader& tr)
{
    const std::string label = MokStyle::StrFromQStr(SectionLabel());
    orvane::Token next;
    tr.Peek(next);
    // No own section: the bare object section, as older saves wrote it.
    if (!next.IsBegin(label)) {
        MokModel::Read(tr);
        return;
    }
    tr.ReadBegin(label);
    MokModel::Read(tr);
    tr.ReadEnd(label);
}

void MokLuaModel::Write(orvane::TokenWriter& tw) const
{
    const std::string label = MokStyle::StrFromQStr(SectionLabel());
    tw.WriteBegin(label);
    MokModel::Write(tw);
    tw.WriteEnd(label);
}

void MokLuaModel::ImportFile(const QString& fileName)
{
    // A new object of the same type is filled first, so a failing read leaves the model's object
    // untouched.
    std::unique_ptr<orvane::Type> fresh(OrvaneObject()->New());
    if (IsLuaSource(fileName)) {
        const std::string code = orvane::ReadRegularFile(MokStyle::LfnFromQStr(fileName), orvane::kMaxTokenFileSize,
                                                         "MokLuaModel::ImportFile");
        // Lua would run the code only up to it, and no token file could hold it.
        const std::size_t zero = code.find('\0');
        if (zero != std::string::npos)
            throw orvane::Exception("MokLuaModel::ImportFile",
                                    "unexpected character 0x00 (" + MokStyle::LfnFromQStr(fileName) + ", line " +
                                        std::to_string(std::count(code.begin(), code.begin() + zero, '\n') + 1) +
                                        "): Lua source is text",
                                    50);
        DefinitionOf(*fresh).LuaCode(code);
    } else {
        if (fileName.isEmpty())
            throw orvane::Exception("MokLuaModel::ImportFile", "no file name given", 2);
        fresh->Read(MokStyle::LfnFromQStr(fileName));
    }
    const QString name = LocalName(MokStyle::QStrFromStr(fresh->Name()));
    // "Ext::foo" becomes "foo"; with no stored name, "/x/script.lua" gives "script".
    fresh->Name(MokStyle::StrFromQStr(name.isEmpty() ? QFileInfo(fileName).baseName() : name));
    const QString before = OrvaneName();
    Edit(tr("Import"), [&fresh](orvane::Type& object) {
        object.Assign(*fresh);
        object.Name(fresh->Name());
    });
    // Only a name that actually changed is announced.
    if (OrvaneName() != before)
        emit NotifyNameChange();
    emit StatusMessage(tr("Imported from %1").arg(fileName));
}

// A script's ".lua" file holds Lua source unless it is a "LuaPlainScript" token file.
bool MokLuaModel::IsLuaSource(const QString& fileName) const
{
    // Only a plain script with a ".lua" suffix can be source.
    if (!IsPlainScript() || QFileInfo(fileName).suffix() != QLatin1String("lua"))
        return false;
    try {
        orvane::TokenReader tr(MokStyle::LfnFromQStr(fileName));
        orvane::Token first;
        // A file that begins with a "LuaPlainScript" section is a token file.
        return !(tr.Peek(first) && first.IsBegin("LuaPlainScript"));
    } catch (const orvane::Exception&) {
        // A file the token reader cannot read is taken as Lua source.
        return true;
    }
}

QString MokLuaModel::Code() const
{
    return MokStyle::QStrFromStr(Definition()->LuaCode());
}

void MokLuaModel::Code(const QString& code)
{
    // Unchanged code adds no undo step, but it is compiled again either way, so its mark is
    // refreshed.
    if (code != Code()) {
        const std::string text = MokStyle::StrFromQStr(code);
        Edit(tr("Edit Lua Code"), [&text](orvane::Type& object) { DefinitionOf(object).LuaCode(text); }, false);
    }
    Compile();
}

QString MokLuaModel::Documentation() const
{
    return MokStyle::QStrFromStr(Definition()->TextDoc());
}

void MokLuaModel::Documentation(const QString& text)
{
    if (text == Documentation())
        return;
    const std::string doc = MokStyle::StrFromQStr(text);
    Edit(tr("Edit Documentation"), [&doc](orvane::Type& object) { DefinitionOf(object).TextDoc(doc); }, false);
}

bool MokLuaModel::Signatures(const std::vector<orvane::Signature>& variants)
{
    const bool taken = Edit(tr("Edit Signatures"), [&variants](orvane::Type& object) {
        auto& definition = DefinitionOf(object);
        definition.ClearVariants();
        for (const orvane::Signature& variant : variants) {
            for (int i = 0; i < variant.Size(); ++i) {
                const orvane::Parameter& p = variant.At(i);
                // Each parameter is checked before its variant is appended.
                if (!orvane::TypeRegistry::G()->Exists(p.mType))
                    throw orvane::Exception("MokLuaModel", "parameter " + p.mName + ": unknown type \"" + p.mType + "\"", 49);
                if (p.mAttr == orvane::Parameter::UnDef)
                    throw orvane::Exception("MokLuaModel", "parameter " + p.mName + ": attribute In, Out or InOut expected", 49);
            }
            definition.AppendVariant(variant);
        }
    });
    if (taken)
        emit NotifySignatureChange();
    return taken;
}

int MokLuaModel::Compile()
{
    HighliteClear();
    const std::string message = SyntaxError(Definition()->LuaCode(), Definition()->Name());
    if (message.empty())
        return 0;
    static const QRegularExpression location(QStringLiteral(":([0-9]+): "));
    // A message like "name:12: unexpected symbol" gives 12; a message without a line gives 0.
    const int line = location.match(QString::fromStdString(message)).captured(1).toInt();
    MarkError(line);
    emit ErrorMessage(MokStyle::QStrFromStr(orvane::LuaState::ErrorText(message)));
    // At least 1, so a syntax error whose line is unknown still returns nonzero.
    return qMax(line, 1);
}

void MokLuaModel::MarkError(int line)
{
    HighliteClear();
    // Records the code the mark belongs to, which the change handler compares against.
    mMarkedCode = Code();
    if (line > 0)
        Highlite(MokElement::FromLine(line));
}

bool MokLuaModel::ErrorLocation(const QString& message, QString* chunk, int* line)
{
    // The chunk must be an identifier; the line is the number after "line".
    static const QRegularExpression location(
        QStringLiteral("^error in Lua script: ([A-Za-z_][A-Za-z0-9_]*): line ([0-9]+): "));
    const QRegularExpressionMatch match = location.match(message);
    if (!match.hasMatch())
        return false;
    *chunk = match.captured(1);
    *line = match.captured(2).toInt();
    return *line > 0;
}
