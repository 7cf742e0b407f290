#include "luaorvane/luafunctiondefinition.h"
#include "luaorvane/luastate.h"

#include "orvane/base/exception.h"
#include "orvane/base/registry.h"
#include "orvane/gen/system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>

using namespace orvane;
namespace fs = std::filesystem;

namespace {

const fs::path kDocDir = fs::path(KEL_BIN_DIR).parent_path() / "doc";

std::string ReadText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Matches(const std::string& text, const std::regex& pattern)
{
    std::vector<std::string> found;
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
        found.push_back((*it)[1]);
    return found;
}

std::vector<fs::path> HelpPages()
{
    std::vector<fs::path> pages;
    for (const fs::path& dir : {kDocDir, kDocDir / "reference"})
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().extension() == ".html")
                pages.push_back(entry.path());
    return pages;
}

// Whether "page#anchor" (relative to from's folder) names a page of the collection and,
// with an anchor, a place in it.
::testing::AssertionResult Resolves(const fs::path& from, const std::string& link)
{
    const std::size_t hash = link.find('#');
    const std::string file = link.substr(0, hash);
    const fs::path target = file.empty() ? from : (from.parent_path() / file).lexically_normal();
    if (!fs::exists(target))
        return ::testing::AssertionFailure() << from.filename() << " links to missing " << link;
    if (hash != std::string::npos) {
        const std::string anchor = link.substr(hash + 1);
        const std::string text = ReadText(target);
        if (text.find("name=\"" + anchor + "\"") == std::string::npos &&
            text.find("id=\"" + anchor + "\"") == std::string::npos)
            return ::testing::AssertionFailure() << from.filename() << " links to " << link << ", which has no such place";
    }
    return ::testing::AssertionSuccess();
}

std::string Unescape(std::string text)
{
    for (const auto& [entity, c] : std::vector<std::pair<std::string, std::string>>{
             {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}})
        for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
            text.replace(at, entity.size(), c);
    return text;
}

} // namespace

// Every link of every page, and every entry of the help project, leads to a page of the
// collection; every page is in the project's files, so that the collection holds it.
TEST(HelpPages, EveryLinkResolves)
{
    const std::string project = ReadText(kDocDir / "kelnora.qhp");
    const std::vector<std::string> files = Matches(project, std::regex("<file>([^<]+)</file>"));
    const std::set<std::string> listed(files.begin(), files.end());
    const std::regex href("href=\"([^\"]+)\"");
    for (const fs::path& page : HelpPages()) {
        const std::string relative = fs::relative(page, kDocDir).generic_string();
        EXPECT_TRUE(listed.count(relative)) << relative << " is not in the help project";
        for (const std::string& link : Matches(ReadText(page), href)) {
            EXPECT_EQ(link.find("://"), std::string::npos) << relative << " links outside the help: " << link;
            EXPECT_TRUE(Resolves(page, link));
        }
    }
    for (const std::string& ref : Matches(project, std::regex("ref=\"([^\"]+)\"")))
        EXPECT_TRUE(Resolves(kDocDir / "kelnora.qhp", ref));
}

// The Reference page links each reference page, and each leads back to it.
TEST(HelpPages, ReferencePageLinksEveryReferencePage)
{
    const std::vector<std::string> links =
        Matches(ReadText(kDocDir / "kelnora_reference.html"), std::regex("href=\"(reference/[^\"]+)\""));
    const std::set<std::string> linked(links.begin(), links.end());
    int pages = 0;
    for (const auto& entry : fs::directory_iterator(kDocDir / "reference")) {
        ++pages;
        const std::string name = "reference/" + entry.path().filename().string();
        EXPECT_TRUE(linked.count(name)) << name;
        EXPECT_NE(ReadText(entry.path()).find("href=\"../kelnora_reference.html\""), std::string::npos) << name;
    }
    EXPECT_EQ(std::size_t(pages), linked.size());
}

// The example of "Writing a Lua function" runs as the page says: as a function with the
// signature n Integer In, B System Out, and from the console.
TEST(HelpPages, LuaPageExampleRuns)
{
    LoadRegistry(std::string(KEL_SOURCE_DIR) + "/data/liborvane.rti");
    const std::string page = ReadText(fs::path(KEL_SOURCE_DIR) / "doc" / "kelnora_lua.html");
    const std::vector<std::string> code =
        Matches(page, std::regex("<pre id=\"buffer-example\">([^<]*)</pre>"));
    ASSERT_EQ(code.size(), 1u);

    LuaFunctionDefinition definition("Buffer");
    definition.LuaCode(Unescape(code.front()));
    Signature signature("Places");
    signature.Append("n", "Integer", Parameter::In);
    signature.Append("B", "System", Parameter::Out);
    definition.AppendVariant(signature);
    LuaState::G()->Reset();
    std::unique_ptr<Function> call(definition.NewFunction());
    call->Variant(0);
    Integer places(3);
    call->ParamValue(0, &places);
    call->AllocateValues();
    call->Execute();
    const auto* buffer = dynamic_cast<const System*>(call->ParamValue(1));
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->Size(), 4u);
    EXPECT_EQ(buffer->TransRelSize(), 6u);
    EXPECT_TRUE(buffer->ExistsInitState(buffer->StateIndex("B0")));
    EXPECT_TRUE(buffer->Controllable("alpha_2"));
    EXPECT_FALSE(buffer->Controllable("beta_1"));

    // The console's line of the page, and the failure it explains for a plain generator.
    LuaState::G()->Execute("assert(Buffer(2):Size() == 3)");
    try {
        LuaState::G()->Execute("orvane.Generator():SetControllable('a')");
        ADD_FAILURE() << "a generator took an event flag";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("event flag is no member of Generator"), std::string::npos) << e.what();
    }
}

// The answers of "Writing a Lua function" on indices and names, vectors, parameter types
// and the results of a composition: each example of the page runs as it stands.
TEST(HelpPages, LuaPageAnswersRun)
{
    LoadRegistry(std::string(KEL_SOURCE_DIR) + "/data/liborvane.rti");
    const std::string page = ReadText(fs::path(KEL_SOURCE_DIR) / "doc" / "kelnora_lua.html");
    const std::vector<std::string> examples = Matches(page, std::regex("<pre class=\"example\">([^<]*)</pre>"));
    ASSERT_EQ(examples.size(), 4u);
    for (const std::string& example : examples) {
        LuaState::G()->Reset();
        try {
            LuaState::G()->Execute(Unescape(example));
        } catch (const Exception& e) {
            ADD_FAILURE() << e.what() << "\nin\n" << example;
        }
    }
}
