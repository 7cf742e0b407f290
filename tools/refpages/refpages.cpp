/*
 * Renders the reference pages of every registered type and function as HTML, then builds the help
 * project and the Reference page by splicing generated lines into template files. Write walks the
 * type registry and then the function registry, builds each page from Head, Body and a type or
 * function part, writes it under outDir/reference, and returns the names in that order for the
 * caller's keyword, file and contents lines. FunctionPage adds, for each variant, a parameter
 * table, the Lua call form and the Script-tab options. It then adds an options section and links
 * to task pages. WriteProject and WriteIndex read a template, insert lines before given tags and
 * write the result; a missing tag, an unreadable template or a failed write throws an Exception.
 */
#include "refpages.h"

#include "orvane/base/exception.h"
#include "orvane/base/registry.h"
#include "orvane/gen/vgenerator.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace orvane;

// Replaces the four characters that HTML treats as markup, one character at a time, so "&lt;" in
// the input comes out as "&amp;lt;". Single quotes pass through, so escaped text fits only
// double-quoted attributes.
std::string RefPages::Escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string RefPages::PageName(const Documentation& doc)
{
    // The page name the registry gives wins; otherwise it is the name plus ".html", so "Trim"
    // becomes "Trim.html".
    return doc.HtmlDoc().empty() ? doc.Name() + ".html" : doc.HtmlDoc();
}

namespace {

// Every reference page leads back to the Reference page, which lists them all.
const char* const kFooter = "<p><a href=\"../kelnora_reference.html\">Reference</a></p>\n</body>\n</html>\n";

std::string Head(const std::string& title)
{
    // The title goes into both <title> and <h1> unchanged, so callers pass it already escaped.
    return "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + title +
           "</title>\n</head>\n<body>\n<h1>" + title + "</h1>\n";
}

std::string Body(const Documentation& doc)
{
    // Each paragraph appears only when its text is non-empty; a definition with all three texts
    // empty adds nothing here.
    std::string html;
    if (!doc.TextDoc().empty())
        html += "<p>" + RefPages::Escape(doc.TextDoc()) + "</p>\n";
    if (!doc.Description().empty())
        html += "<p>" + RefPages::Escape(doc.Description()) + "</p>\n";
    if (!doc.Section().empty())
        html += "<p>Section: " + RefPages::Escape(doc.Section()) + "</p>\n";
    return html;
}

// out1, out2 = orvane.Name(in1, in2): In and InOut go in, Out and InOut come back.
std::string LuaCall(const std::string& name, const Signature& signature)
{
    // Example: parameters a (In), b (InOut) and c (Out) give "b, c = orvane.Name(a, b)". InOut
    // appears on both sides, and a call with no outputs has no " = ".
    std::string ins, outs;
    for (int i = 0; i < signature.Size(); ++i) {
        const Parameter& p = signature.At(i);
        if (p.mAttr != Parameter::Out)
            ins += (ins.empty() ? "" : ", ") + p.mName;
        if (p.mAttr != Parameter::In)
            outs += (outs.empty() ? "" : ", ") + p.mName;
    }
    return (outs.empty() ? "" : outs + " = ") + "orvane." + name + "(" + ins + ")";
}

// "a, b" or, in a sentence, "a, b and c".
std::string Join(const std::vector<std::string>& words, bool sentence = false)
{
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i)
        text += (i == 0 ? "" : sentence && i + 1 == words.size() ? " and " : ", ") + words[i];
    return text;
}

bool IsGenerator(const std::string& type)
{
    const TypeDefinition* definition = TypeRegistry::G()->Definitionp(type);
    // A type counts as a generator when its registered prototype is a vGenerator; a name that is
    // not registered gives false.
    return definition && dynamic_cast<const vGenerator*>(definition->Prototype());
}

// The parameters an option of a script operation acts on: the inputs for Clear Arguments,
// the generator results for the other two.
std::vector<std::string> OptionParameters(const Signature& signature, bool results)
{
    std::vector<std::string> names;
    for (int i = 0; i < signature.Size(); ++i) {
        const Parameter& p = signature.At(i);
        // With results set, this picks Out and InOut parameters of generator type; without it,
        // only In parameters, so an InOut parameter never counts toward Clear Arguments.
        if (results ? p.mAttr != Parameter::In && IsGenerator(p.mType) : p.mAttr == Parameter::In)
            names.push_back(p.mName);
    }
    return names;
}

// What each option does, on the parameters of the first variant that offers it.
std::string OptionItem(const std::string& option, const std::vector<std::string>& on)
{
    // The on list is never empty here: OptionsSection calls this only for a variant whose Options,
    // derived from the same OptionParameters, hold the option, so on.front() below has an element.
    const std::string names = RefPages::Escape(Join(on, true));
    const bool one = on.size() == 1;
    if (option == RefPages::msClearArguments)
        return "<li><b>Clear Arguments</b>: once the operation is done, the variable" + std::string(one ? "" : "s") +
               " bound to " + names + (one ? " is" : " are") +
               " emptied (" + (one ? "its type stays), unless it" : "each keeps its type), unless a variable") +
               " is persistent, has a visual representation or "
               "is also a result of the operation. For example, an intermediate " + RefPages::Escape(on.front()) +
               " that an earlier operation computed only for this one holds no memory after it.</li>\n";
    if (option == RefPages::msMinimalRealisation)
        return "<li><b>Minimal Realisation</b>: the result" + std::string(one ? " " : "s ") + names +
               (one ? " is" : " are") + " replaced by " + (one ? "its" : "their") +
               " minimal realisation, as <a href=\"StateMin.html\">StateMin</a> computes it: states with the "
               "same future become one, and the same sequences are generated and marked. For example, a result of 12 "
               "states in which two pairs of states have the same future comes out with 10.</li>\n";
    // Any option other than the first two falls through to Clear State Names.
    return "<li><b>Clear State Names</b>: the result" + std::string(one ? " " : "s ") + names +
           (one ? " is" : " are") + " computed without state names: the states are known by their numbers, "
           "which saves time and memory on large results. For example, a state that would be named "
           "<code>Idle|Empty</code> is shown by its number, such as <code>1</code>.</li>\n";
}

void WriteFile(const std::string& fileName, const std::string& text)
{
    // A file that fails to open leaves the stream failed, so the flush check below throws for that
    // case too.
    std::ofstream out(fileName, std::ios::binary);
    out << text;
    if (!out.flush())
        throw Exception("RefPages", "cannot write " + fileName, 2);
}

} // namespace

std::string RefPages::TypePage(const Documentation& doc)
{
    // The Lua example builds a value by calling orvane.<Name>() with no arguments.
    return Head(Escape(doc.Name())) + Body(doc) + "<h2>Lua</h2>\n<pre>v = orvane." + Escape(doc.Name()) +
           "()</pre>\n<p>See <a href=\"../kelnora_lua.html#writing\">Writing a Lua function</a>.</p>\n" +
           kFooter;
}

std::string RefPages::FunctionPage(const FunctionDefinition& definition)
{
    std::string html = Head(Escape(definition.Name())) + Body(definition);
    html += "<h2>Variants</h2>\n";
    // One heading, table, Lua line and options line per variant, in the definition's variant
    // order.
    for (int v = 0; v < definition.VariantsSize(); ++v) {
        const Signature& signature = definition.Variant(v);
        html += "<h3>" + Escape(signature.Name()) + "</h3>\n<table border=\"1\" cellpadding=\"3\">\n"
                "<tr><th>Parameter</th><th>Type</th><th>Use</th></tr>\n";
        for (int i = 0; i < signature.Size(); ++i) {
            const Parameter& p = signature.At(i);
            // The type link assumes the type's page is "<Type>.html" in the same reference
            // directory.
            html += "<tr><td>" + Escape(p.mName) + "</td><td><a href=\"" + Escape(p.mType) + ".html\">" +
                    Escape(p.mType) + "</a></td><td>" + Parameter::AStr(p.mAttr) + "</td></tr>\n";
        }
        html += "</table>\n<p>Lua:</p>\n<pre>" + Escape(LuaCall(definition.Name(), signature)) + "</pre>\n";
        const std::vector<std::string> options = Options(signature);
        html += "<p class=\"options\">Options in the Script tab: " + (options.empty() ? "none" : Join(options)) +
                "</p>\n";
    }
    html += "<p>From Lua, the first variant whose parameters take the arguments runs.</p>\n";
    html += OptionsSection(definition);
    // A function can be listed on several task pages and gets one "See" paragraph for each.
    // Comparing a const char* with a std::string compares the text, not the pointers.
    for (const TaskPage& task : msTaskPages)
        for (const char* function : task.mFunctions)
            if (function == definition.Name())
                html += std::string("<p>See <a href=\"../") + task.mPage + "\">" + task.mTitle + "</a>: " +
                        task.mWhy + ".</p>\n";
    return html + kFooter;
}

std::vector<std::string> RefPages::Options(const Signature& signature)
{
    std::vector<std::string> options;
    if (!OptionParameters(signature, false).empty())
        options.push_back(msClearArguments);
    // Minimal Realisation and Clear State Names are always offered together, since both depend
    // only on a generator result.
    if (!OptionParameters(signature, true).empty()) {
        options.push_back(msMinimalRealisation);
        options.push_back(msClearStateNames);
    }
    return options;
}

std::string RefPages::OptionsSection(const FunctionDefinition& definition)
{
    std::string items;
    // The fixed outer order sets the order of the items, and the break describes each option on
    // the first variant that offers it. For example, if variant 0 offers only Clear Arguments and
    // variant 1 offers all three, Clear Arguments names variant 0's inputs and the other two name
    // variant 1's generator results.
    for (const char* option : {msClearArguments, msMinimalRealisation, msClearStateNames}) {
        for (int v = 0; v < definition.VariantsSize(); ++v) {
            const Signature& signature = definition.Variant(v);
            const std::vector<std::string> options = Options(signature);
            if (std::find(options.begin(), options.end(), option) != options.end()) {
                items += OptionItem(option, OptionParameters(signature, option != std::string(msClearArguments)));
                break;
            }
        }
    }
    // An empty string lets FunctionPage append nothing when no variant offers an option.
    if (items.empty())
        return {};
    return "<h2><a name=\"options\"></a>Options in the Script tab</h2>\n<p>An operation that calls " +
           Escape(definition.Name()) + " shows the options of its variant below its parameters, all off at first, "
           "and keeps them with the program (see <a href=\"../kelnora_script.html#options\">the Script tab</a>). "
           "They act after the function has run:</p>\n<ul>\n" + items + "</ul>\n";
}

std::vector<std::string> RefPages::Write(const std::string& outDir)
{
    const std::filesystem::path dir = std::filesystem::path(outDir) / "reference";
    // Creates outDir as well as reference when they are missing.
    std::filesystem::create_directories(dir);
    std::vector<std::string> names;
    // Types come before functions, and main relies on this order when it sorts the returned names
    // into its two lists.
    for (const std::string& name : TypeRegistry::G()->Names()) {
        const TypeDefinition* doc = TypeRegistry::G()->Definitionp(name);
        WriteFile((dir / PageName(*doc)).string(), TypePage(*doc));
        names.push_back(name);
    }
    for (const std::string& name : FunctionRegistry::G()->Names()) {
        const FunctionDefinition* definition = FunctionRegistry::G()->Definitionp(name);
        WriteFile((dir / PageName(*definition)).string(), FunctionPage(*definition));
        names.push_back(name);
    }
    return names;
}

namespace {

std::string ReadFile(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    // A missing template throws before any output file is written.
    if (!in)
        throw Exception("RefPages", "cannot read " + fileName, 2);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// The lines go before the line that holds the tag, at its indentation.
void InsertBefore(std::string& text, const std::string& fileName, const std::string& tag,
                  const std::vector<std::string>& lines)
{
    // Only the first occurrence of the tag is used.
    const std::size_t at = text.find(tag);
    if (at == std::string::npos)
        throw Exception("RefPages", fileName + " has no " + tag, 2);
    // When the tag is on the first line, rfind gives npos, and npos + 1 wraps to 0, the start of
    // the text.
    const std::size_t lineStart = text.rfind('\n', at) + 1;
    // The indentation is whatever precedes the tag on its line: "    </files>" gives each inserted
    // line four spaces. The block goes before the tag's line, so the tag stays below it.
    const std::string indent = text.substr(lineStart, at - lineStart);
    std::string block;
    for (const std::string& line : lines)
        block += indent + line + "\n";
    text.insert(lineStart, block);
}

} // namespace

void RefPages::WriteProject(const std::string& templateFile, const std::string& outFile,
                            const std::vector<std::string>& keywordLines, const std::vector<std::string>& fileLines,
                            const std::vector<std::string>& tocLines)
{
    std::string text = ReadFile(templateFile);
    // Each search runs on the text as it stands after the previous insertion. All three tags must
    // exist, or the throw comes before anything is written.
    InsertBefore(text, templateFile, "</keywords>", keywordLines);
    InsertBefore(text, templateFile, "</files>", fileLines);
    InsertBefore(text, templateFile, msTocMark, tocLines);
    WriteFile(outFile, text);
}

void RefPages::WriteIndex(const std::string& templateFile, const std::string& outFile,
                          const std::vector<std::string>& entryLines)
{
    std::string text = ReadFile(templateFile);
    InsertBefore(text, templateFile, msTocMark, entryLines);
    WriteFile(outFile, text);
}

std::string RefPages::Summary(const std::string& text)
{
    // The first ". " ends the sentence, and its period is kept: "Trims. Then" gives "Trims.". A
    // text with no ". " is returned whole.
    const std::size_t end = text.find(". ");
    return end == std::string::npos ? text : text.substr(0, end + 1);
}
