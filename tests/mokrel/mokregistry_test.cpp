/*
 * Tests MokTypeRegistry and MokFunctionRegistry as views of the core TypeRegistry and
 * FunctionRegistry. Each view is filled by its Initialise, so entries added to the core later stay
 * unseen until Initialise runs again. The helpers put a bare type and no-op functions with a
 * section and a documentation name into the core registries.
 */
#include "mokrel/mokregistry.h"
#include "mokrel/mokstyle.h"

#include "orvane/base/registry.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// A Type whose New makes another Registered; it only serves to put names into TypeRegistry.
class Registered : public Type {
public:
    Type* New() const override { return new Registered; }
};

// A function whose execution does nothing, built from its definition through the inherited
// constructor.
class NoOp : public Function {
public:
    using Function::Function;

protected:
    void DoExecute() override {}
};

// The definition goes to FunctionRegistry through Insert. Its factory builds a NoOp for that
// definition, and its HTML name is the function name plus ".html", so DocumentationHtml can be
// checked against it.
void AddFunction(const std::string& name, const std::string& section)
{
    auto* definition = new FunctionDefinition(name);
    definition->Section(section);
    definition->HtmlDoc(name + ".html");
    definition->SetFactory([](const FunctionDefinition* d) -> Function* { return new NoOp(d); });
    FunctionRegistry::G()->Insert(definition);
}

} // namespace

// CoreOrvane heads the section list exactly once, and the other sections follow in name order,
// Alpha before Zeta, with no empty section. Functions in a section come sorted by name: TestAlpha1
// before TestAlpha2, although they were added the other way round.
TEST(MokRegistryTest, SectionsAndFunctionsFromTheCoreRegistries)
{
    AddFunction("TestZeta", "Zeta");
    AddFunction("TestAlpha2", "Alpha");
    AddFunction("TestAlpha1", "Alpha");
    AddFunction("TestCore", "CoreOrvane");
    MokTypeRegistry::Initialise();
    MokFunctionRegistry::Initialise();

    QStringList sections = MokTypeRegistry::Sections();
    ASSERT_FALSE(sections.isEmpty());
    EXPECT_EQ(sections.first(), "CoreOrvane");
    EXPECT_EQ(sections.count("CoreOrvane"), 1);
    EXPECT_LT(sections.indexOf("Alpha"), sections.indexOf("Zeta"));
    EXPECT_FALSE(sections.contains(QString()));

    EXPECT_EQ(MokFunctionRegistry::Functions("Alpha"), QStringList({"TestAlpha1", "TestAlpha2"}));
    EXPECT_TRUE(MokFunctionRegistry::Functions().contains("TestZeta"));
    EXPECT_TRUE(MokFunctionRegistry::Exists("TestCore"));
    EXPECT_EQ(MokFunctionRegistry::Definition("TestCore"), FunctionRegistry::G()->Definitionp("TestCore"));
    EXPECT_EQ(MokFunctionRegistry::DocumentationHtml("TestCore"), "TestCore.html");

    // A function registered after Initialise is unknown until the next one.
    AddFunction("TestLate", "Alpha");
    // The name is in the core registry, but the view was taken before it was added, so it is
    // unknown and has no definition or documentation.
    EXPECT_FALSE(MokFunctionRegistry::Exists("TestLate"));
    EXPECT_EQ(MokFunctionRegistry::Definition("TestLate"), nullptr);
    EXPECT_EQ(MokFunctionRegistry::DocumentationHtml("TestLate"), "");
    MokFunctionRegistry::Initialise();
    EXPECT_TRUE(MokFunctionRegistry::Exists("TestLate"));
}

// Documentation set on the core definition is picked up at Initialise; an unknown type gives an
// empty string.
TEST(MokRegistryTest, TypeDocumentation)
{
    TypeDefinition* integer = TypeRegistry::G()->Definitionp("Integer");
    integer->TextDoc("A whole number.");
    integer->HtmlDoc("integer.html");
    MokTypeRegistry::Initialise();
    EXPECT_EQ(MokTypeRegistry::DocumentationPlain("Integer"), "A whole number.");
    EXPECT_EQ(MokTypeRegistry::DocumentationHtml("Integer"), "integer.html");
    EXPECT_EQ(MokTypeRegistry::DocumentationHtml("NoSuchType"), "");
}

// The user types are the configured names that exist in the core registry. TestNoCoreType has a
// factory but no core type, so it is dropped. TestBare has no factory but still gets a model. The
// factories here return null and are not called for the existing types.
TEST(MokRegistryTest, UserTypesAreThoseWithAModel)
{
    TypeRegistry::G()->Insert("TestModelled", new Registered);
    TypeRegistry::G()->Insert("TestBare", new Registered);
    MokTypeRegistry::RegisterModel("TestModelled", [] { return static_cast<MokModel*>(nullptr); });
    MokTypeRegistry::RegisterModel("TestNoCoreType", [] { return static_cast<MokModel*>(nullptr); });
    const QStringList saved = MokStyle::mUserTypes;
    MokStyle::mUserTypes = QStringList({"TestBare", "TestModelled", "TestNoCoreType"});
    MokTypeRegistry::Initialise();
    // Initialise reads mUserTypes only while it runs, so the shared static list can be restored
    // right away for later tests.
    MokStyle::mUserTypes = saved;

    // Initialise gives every core type at least the text model; a factory without a core
    // type makes no model.
    EXPECT_EQ(MokTypeRegistry::UserTypes(), QStringList({"TestBare", "TestModelled"}));
    const struct {
        const char* type;
        bool exists;
    } cases[] = {{"TestModelled", true}, {"TestBare", true}, {"TestNoCoreType", false}, {"Nothing", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(MokTypeRegistry::Exists(c.type), c.exists) << c.type;
        if (!c.exists) {
            // A name without a model gives null from NewModel.
            EXPECT_EQ(MokTypeRegistry::NewModel(c.type), nullptr) << c.type;
        }
    }
}
