/*
 * Cross-checks the registry file with the registered definitions and the built help. It reads the
 * function names by walking the file's top-level sections. Each function and each registered type
 * must then have documentation, a reference page and an index keyword in the help project, and
 * each function parameter must name a registered type. SupConClosed's page must also show both of
 * its variants.
 */
#include "orvane/base/registry.h"
#include "orvane/base/tokenreader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace orvane;

namespace {

// Every registered type and every function of the registry file has its documentation,
// a factory, parameters of registered types only, and a reference page with an index
// keyword in the help project the build made.
TEST(RefPages, RegistryFileAndPagesAgree)
{
    const std::string rti = std::string(KEL_SOURCE_DIR) + "/data/liborvane.rti";
    LoadRegistry(rti);
    std::vector<std::string> functions;
    // Walks the Registry section one top-level entry at a time: Peek shows the next begin token
    // without consuming it, so its name attribute can be read, then Get consumes that token and
    // ReadEnd reads on to its matching end.
    TokenReader tr(rti);
    tr.ReadBegin("Registry");
    while (!tr.Eos("Registry")) {
        Token next;
        tr.Peek(next);
        if (next.IsBegin("FunctionDefinition"))
            functions.push_back(next.AttributeStringValue("name"));
        tr.Get(next);
        tr.ReadEnd(next.StringValue());
    }
    // At least 18 function names must be found, so an empty or cut-short walk fails here.
    ASSERT_GE(functions.size(), 18u);

    const std::filesystem::path doc = std::filesystem::path(KEL_BIN_DIR).parent_path() / "doc";
    std::ifstream project(doc / "kelnora.qhp");
    std::stringstream text;
    text << project.rdbuf();
    // A page counts only if the file exists under reference/ and the project holds this exact
    // self-closing keyword element, with name before ref.
    auto hasPage = [&](const std::string& name, const std::string& page) {
        EXPECT_TRUE(std::filesystem::exists(doc / "reference" / page)) << name;
        EXPECT_NE(text.str().find("<keyword name=\"" + name + "\" ref=\"reference/" + page + "\"/>"),
                  std::string::npos)
            << name;
    };
    for (const std::string& name : functions) {
        const FunctionDefinition* definition = FunctionRegistry::G()->Definitionp(name);
        ASSERT_NE(definition, nullptr) << name << " has no factory";
        EXPECT_FALSE(definition->TextDoc().empty()) << name;
        EXPECT_FALSE(definition->Description().empty()) << name;
        // Each function's page must be named after it, for example SupConClosed.html.
        EXPECT_EQ(definition->HtmlDoc(), name + ".html");
        for (int v = 0; v < definition->VariantsSize(); ++v)
            for (int i = 0; i < definition->Variant(v).Size(); ++i)
                EXPECT_TRUE(TypeRegistry::G()->Exists(definition->Variant(v).At(i).mType))
                    << name << " " << definition->Variant(v).At(i).mName;
        hasPage(name, definition->HtmlDoc());
    }
    for (const std::string& name : TypeRegistry::G()->Names()) {
        const TypeDefinition* definition = TypeRegistry::G()->Definitionp(name);
        EXPECT_FALSE(definition->TextDoc().empty()) << name;
        hasPage(name, definition->HtmlDoc());
    }
    // SupConClosed's page lists both variants.
    std::ifstream page(doc / "reference" / "SupConClosed.html");
    std::stringstream html;
    html << page.rdbuf();
    EXPECT_NE(html.str().find("<h3>System</h3>"), std::string::npos);
    EXPECT_NE(html.str().find("<h3>Alphabet</h3>"), std::string::npos);
    EXPECT_NE(html.str().find("Sup = orvane.SupConClosed(Plant, ContrEvents, Specification)"), std::string::npos);
}

} // namespace
