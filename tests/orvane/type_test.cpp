/*
 * Tests the core value types, the type and function registries and the typed vector. Elementary
 * values are written to files and read back, assigned across classes and read from wrong sections.
 * A registry text is loaded to bind definitions to factories registered before the tests run.
 * Every registered type is copied two ways. The registry tests share the global singletons from
 * TypeRegistry::G() and FunctionRegistry::G(), so a failed load has to leave them as they were for
 * the tests that follow. The copy test checks its list of cases against the registry's names, so a
 * registered type with no case fails.
 */
#include "coretest.h"
#include "containers/timedfixture.h"

#include "orvane/base/consoleout.h"
#include "orvane/base/exception.h"
#include "orvane/base/registry.h"
#include "orvane/base/tokenreader.h"
#include "orvane/base/tokenwriter.h"
#include "orvane/base/vector.h"
#include "orvane/gen/timedgenerator.h"
#include "orvane/gen/system.h"
#include "orvane/gen/vectors.h"
#include "orvane/sim/deviceexecutor.h"
#include "orvane/sim/simconditionset.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <typeinfo>

using namespace orvane;

TEST(Type, ElementaryValuesRoundTripThroughFiles)
{
    // Every object is written to the same file in turn, each write replacing the last. Strings
    // holding a line break and quotes must still come back equal.
    const std::string dir = TestTempPath();
    Integer i(-42);
    Boolean b(true);
    String s("line one\nline \"two\"");
    String newline("\n");
    const Type* objects[] = {&i, &b, &s, &newline};
    for (const Type* obj : objects) {
        const std::string file = dir + "/value.otx";
        obj->Write(file);
        // New() gives an empty object of the same dynamic class, so Read fills it from the file
        // and Equal compares it with the value that was written.
        std::unique_ptr<Type> back(obj->New());
        back->Read(file);
        EXPECT_TRUE(back->Equal(*obj)) << obj->ToString();
    }
}

TEST(Type, WriteToFileNamesTheTypeOnTheTopMarker)
{
    const std::string file = TestTempPath() + "/i.otx";
    Integer(7).Write(file);
    TokenReader tr(file);
    Token begin;
    // The overload that takes a token hands back the begin marker itself, so its ftype attribute
    // can be checked.
    tr.ReadBegin("Integer", begin);
    EXPECT_EQ(begin.AttributeStringValue("ftype"), "Integer");
    EXPECT_EQ(tr.ReadInteger(), 7);
}

TEST(Type, AssignAcrossClassesLeavesTheTargetCleared)
{
    Integer i(5);
    String s("text");
    // Assigning a String to an Integer throws nothing; it leaves the Integer at 0. Assigning an
    // object to itself keeps its value, 3 here.
    i.Assign(s);
    EXPECT_EQ(i.CValue(), 0);
    i.CValue(3);
    i.Assign(i);
    EXPECT_EQ(i.CValue(), 3);
    Integer j(9);
    i = j;
    EXPECT_EQ(i.CValue(), 9);
    EXPECT_FALSE(i.Equal(s));
    EXPECT_TRUE(i == j);
}

TEST(Type, ReadingAWrongSectionThrows)
{
    Integer i;
    // A word where a number is expected, the wrong label and a missing end marker each throw. The
    // last call passes the label it expects, so Value is accepted.
    EXPECT_THROW(i.FromString("<Integer> word </Integer>"), Exception);
    EXPECT_THROW(i.FromString("<String> 1 </String>"), Exception);
    EXPECT_THROW(i.FromString("<Integer> 1"), Exception);
    i.FromString("<Value> 12 </Value>", "Value");
    EXPECT_EQ(i.CValue(), 12);
}

TEST(Registry, ElementaryTypesAreRegistered)
{
    for (const char* name : {"Boolean", "Integer", "String"}) {
        // A known name yields an object whose registry name and own TypeName are that name; an
        // unknown name throws rather than giving null.
        std::unique_ptr<Type> obj(NewOrvaneObject(name));
        ASSERT_TRUE(obj);
        EXPECT_EQ(OrvaneTypeName(*obj), name);
        EXPECT_EQ(obj->TypeName(), name);
    }
    EXPECT_THROW(NewOrvaneObject("NoSuchType"), Exception);
}

namespace {

// Adds its two Integer inputs into its output.
class AddFunction : public Function {
public:
    using Function::Function;
    Type* New() const override { return new AddFunction(mpDefinition); }

protected:
    void DoExecute() override
    {
        // Parameters are taken by position, in the order of the signature A, B, Sum: 0 and 1 are
        // inputs and 2 is the output.
        Param<Integer>(2)->CValue(Param<Integer>(0)->CValue() + Param<Integer>(1)->CValue());
    }
};

// As a namespace-scope object it is constructed before any test runs, binding the name TestAdd to
// AddFunction for LoadRegistry to match.
AutoRegisterFunction<AddFunction> gAdd("TestAdd");

} // namespace

TEST(Registry, LoadRegistryMatchesFunctionsWithTheirFactories)
{
    const std::string file = TestTempPath() + "/test.rti";
    // NotCompiledIn has no factory behind it, and the test expects it to be absent from the
    // function registry after the load.
    std::ofstream(file) << R"(
<Registry>
<TypeDefinition name="Integer" section="CoreOrvane" page="integer.html"> "A whole number." </TypeDefinition>
<FunctionDefinition name="TestAdd" section="Arithmetic" page="add.html">
  "Adds two numbers."
  <Signature name="Int,Int->Int"> A Integer +In+ B Integer +In+ Sum Integer +Out+ </Signature>
</FunctionDefinition>
<FunctionDefinition name="NotCompiledIn"> </FunctionDefinition>
</Registry>
)";
    // Muting around the load keeps its console messages out of the test output; it is turned back
    // on at once, since the console object is global.
    ConsoleOut::G()->Mute(true);
    LoadRegistry(file);
    ConsoleOut::G()->Mute(false);
    EXPECT_EQ(TypeRegistry::G()->Definitionp("Integer")->TextDoc(), "A whole number.");
    EXPECT_FALSE(FunctionRegistry::G()->Exists("NotCompiledIn"));
    const FunctionDefinition* add = FunctionRegistry::G()->Definitionp("TestAdd");
    ASSERT_TRUE(add);
    EXPECT_EQ(add->Section(), "Arithmetic");
    ASSERT_EQ(add->VariantsSize(), 1);
    EXPECT_EQ(add->Variant(0).At(2).mAttr, Parameter::Out);

    // The inputs are set before AllocateValues, which provides the output parameter; Execute then
    // leaves 2 + 40 = 42 in parameter 2.
    std::unique_ptr<Function> f(add->NewFunction());
    Integer a(2), b(40);
    f->ParamValue(0, &a);
    f->ParamValue(1, &b);
    f->AllocateValues();
    f->Execute();
    EXPECT_EQ(dynamic_cast<Integer*>(f->ParamValue(2))->CValue(), 42);

    String wrong("x");
    // With a String in the place of B, TypeCheck(1) fails and Execute throws instead of adding.
    f->ParamValue(1, &wrong);
    EXPECT_FALSE(f->TypeCheck(1));
    EXPECT_THROW(f->Execute(), Exception);
}

TEST(Registry, MissingOrMalformedRegistryFileThrowsAndChangesNothing)
{
    EXPECT_THROW(LoadRegistry("/nonexistent/liborvane.rti"), Exception);
    const std::string file = TestTempPath() + "/bad.rti";
    // The first three texts change Integer's documentation before they fail: an unknown section, a
    // missing end marker and an unknown parameter attribute. The fourth has the wrong top label.
    const char* bad[] = {
        "<Registry> <TypeDefinition name=\"Integer\"> \"Changed.\" </TypeDefinition> <Oops> </Oops> </Registry>",
        "<Registry> <TypeDefinition name=\"Integer\"> \"Changed.\" </TypeDefinition>",
        "<Registry> <FunctionDefinition name=\"TestAdd\"> <Signature> A Integer +Sideways+ </Signature> </FunctionDefinition> </Registry>",
        "<NotARegistry> </NotARegistry>",
    };
    const std::string before = TypeRegistry::G()->Definitionp("Integer")->TextDoc();
    for (const char* text : bad) {
        std::ofstream(file) << text;
        EXPECT_THROW(LoadRegistry(file), Exception) << text;
        // The documentation must match what it was before, so a load that throws may not leave
        // part of its changes behind.
        EXPECT_EQ(TypeRegistry::G()->Definitionp("Integer")->TextDoc(), before);
    }
}

TEST(Registry, ShippedRegistryFileLoads)
{
    ConsoleOut::G()->Mute(true);
    // KEL_SOURCE_DIR comes from the build and names the source tree that holds the registry file.
    EXPECT_NO_THROW(LoadRegistry(KEL_SOURCE_DIR "/data/liborvane.rti"));
    ConsoleOut::G()->Mute(false);
}

TEST(Vector, HoldsOnlyItsElementTypeAndRoundTrips)
{
    TBaseVector<Integer> v;
    v.PushBack(Integer(1));
    v.Append(new Integer(2));
    // Both ways of adding reject an element of another class. Append takes a heap pointer, while
    // PushBack takes a value.
    EXPECT_THROW(v.PushBack(String("no")), Exception);
    EXPECT_THROW(v.Append(new String("no")), Exception);
    EXPECT_TRUE(v.IsElementType(Integer(0)));
    TBaseVector<Integer> back;
    // The text that ToString writes must read back to an equal vector of the same size.
    back.FromString(v.ToString());
    ASSERT_EQ(back.Size(), 2u);
    EXPECT_EQ(back.At(1).CValue(), 2);
    EXPECT_TRUE(back.Equal(v));
}

// Released elements leave the vector and belong to the caller; private copies own their
// elements.
TEST(Vector, ReleaseAndPrivateCopy)
{
    TBaseVector<Integer> v;
    v.PushBack(Integer(1));
    v.PushBack(Integer(2));
    // The private copy is taken before Release, so it still holds both elements afterwards.
    std::unique_ptr<Type> copy(v.PrivateCopy());
    std::unique_ptr<Type> first = v.Release(0);
    EXPECT_EQ(dynamic_cast<Integer&>(*first).CValue(), 1);
    ASSERT_EQ(v.Size(), 1u);
    EXPECT_EQ(v.At(0).CValue(), 2);
    // Only one element is left after the release, so index 1 is out of range and throws.
    EXPECT_THROW(v.Release(1), Exception);
    auto& privateCopy = dynamic_cast<TBaseVector<Integer>&>(*copy);
    ASSERT_EQ(privateCopy.Size(), 2u);
    EXPECT_EQ(privateCopy.At(0).CValue(), 1);
}

namespace {

class NoOpFunction : public Function {
public:
    using Function::Function;
    Type* New() const override { return new NoOpFunction(mpDefinition); }

protected:
    void DoExecute() override {}
};

} // namespace

// -1 selects no variant (a Lua script has none); other bad indices still throw.
TEST(Registry, VariantMinusOneSelectsNone)
{
    FunctionDefinition definition("NoOp");
    Signature one("One");
    one.Append("x", "Integer", Parameter::In);
    definition.AppendVariant(one);
    NoOpFunction function(&definition);
    // Variant 0 brings its one parameter; -1 drops every parameter and leaves no variant pointer.
    // With a single variant, -2 and 1 both throw.
    function.Variant(0);
    EXPECT_EQ(function.ParamsSize(), 1);
    function.Variant(-1);
    EXPECT_EQ(function.VariantIndex(), -1);
    EXPECT_EQ(function.ParamsSize(), 0);
    EXPECT_EQ(function.Variantp(), nullptr);
    EXPECT_THROW(function.Variant(-2), Exception);
    EXPECT_THROW(function.Variant(1), Exception);
}

namespace {

// An object filled through its own interface, and copy construction from one.
struct CopyCase {
    std::string mName;
    std::function<std::unique_ptr<Type>()> mMake;
    std::function<std::unique_ptr<Type>(const Type&)> mCopyConstruct;
};

template <class T>
CopyCase Case(const std::string& name, std::function<void(T&)> fill)
{
    // mMake default-constructs T and runs the fill on it. mCopyConstruct casts down to T and calls
    // T's copy constructor, and the reference cast throws std::bad_cast on an object of another
    // class.
    return {name,
            [fill] {
                auto obj = std::make_unique<T>();
                fill(*obj);
                return std::unique_ptr<Type>(std::move(obj));
            },
            [](const Type& obj) { return std::unique_ptr<Type>(new T(dynamic_cast<const T&>(obj))); }};
}

void FillGenerator(vGenerator& g)
{
    g.Name("g");
    // Two named states and one inserted by index alone give the generator a mix of state kinds,
    // and the transition x to y on a gives it a transition set that is not empty.
    Idx a = g.InsEvent("a");
    Idx x = g.InsInitState("x");
    Idx y = g.InsMarkedState("y");
    g.InsState(7);
    g.SetTransition(x, a, y);
}

template <class Attr>
void FillFlags(Attr& attr)
{
    // Any value but zero will do, since a copy has to differ from a fresh attribute for the test
    // to tell.
    attr.Flags(0x05);
}

// Every registered type, and the core's set and attribute classes that are not registered
// but are copied by the generators and the simulator.
std::vector<CopyCase> CopyCases()
{
    // Each case's name has to match a registered type name exactly, because the registry loop
    // finds cases by that name.
    return {
        Case<Boolean>("Boolean", [](Boolean& b) { b.CValue(true); }),
        Case<Integer>("Integer", [](Integer& i) { i.CValue(42); }),
        Case<String>("String", [](String& s) { s.CValue("text"); }),
        Case<EventSet>("Alphabet", [](EventSet& e) { e.Insert("a"), e.Insert("b"); }),
        Case<Generator>("Generator", FillGenerator),
        Case<System>("System", [](System& s) { FillGenerator(s), s.SetControllable("a"); }),
        Case<GeneratorVector>("GeneratorVector", [](GeneratorVector& v) {
            Generator g;
            FillGenerator(g);
            v.PushBack(g);
        }),
        Case<EventSetVector>("EventSetVector", [](EventSetVector& v) {
            EventSet e;
            e.Insert("a");
            v.PushBack(e);
        }),
        Case<TimedGenerator>("TimedGenerator", [](TimedGenerator& g) { TimedFixture().Build(g); }),
        Case<NameSet>("NameSet", [](NameSet& n) { n.Insert("a"); }),
        Case<ClockSet>("ClockSet", [](ClockSet& c) { c.Insert("c1"); }),
        Case<IndexSet>("IndexSet", [](IndexSet& i) { i.Insert(3); }),
        Case<TransSet>("TransSet", [](TransSet& t) { t.Insert(1, 2, 3); }),
        Case<TaNameSet<AttributeCFlags>>("TaNameSet", [](TaNameSet<AttributeCFlags>& n) {
            n.Insert("a");
            n.Attributep(n.Index("a"))->Controllable(true);
        }),
        Case<TaIndexSet<AttributeTimedState>>("TaIndexSet", [](TaIndexSet<AttributeTimedState>& i) {
            i.Insert(3);
            i.Attributep(3)->Flags(1);
        }),
        Case<TaTransSet<AttributeTimedTrans>>("TaTransSet", [](TaTransSet<AttributeTimedTrans>& t) {
            t.Insert(1, 2, 3);
            t.Attributep(Transition(1, 2, 3))->mResets.Insert("c1");
        }),
        Case<AttributeFlags>("AttributeFlags", FillFlags<AttributeFlags>),
        Case<AttributeCFlags>("AttributeCFlags", FillFlags<AttributeCFlags>),
        Case<AttributeTimedState>("AttributeTimedState", [](AttributeTimedState& s) {
            s.mInvariant.Insert("c1", ElemConstraint::LessThan, 5);
        }),
        Case<AttributeTimedTrans>("AttributeTimedTrans", [](AttributeTimedTrans& t) {
            t.mGuard.Insert("c1", ElemConstraint::LessThan, 5);
            t.mResets.Insert("c1");
        }),
        Case<AttributeTimedGlobal>("AttributeTimedGlobal", [](AttributeTimedGlobal& g) { g.mClocks.Insert("c1"); }),
        Case<SimConditionSet>("SimConditionSet", [](SimConditionSet& c) {
            SimConditionAttribute attr;
            attr.Enabled(true);
            c.Attribute(c.Insert("busy"), attr);
        }),
        Case<DeviceExecutor>("DeviceExecutor", [](DeviceExecutor& e) {
            TimedGenerator g;
            TimedFixture().Build(g);
            e.Insert(g);
            e.DeviceFile("belt.dev");
        }),
        Case<TimeConstraint>("TimeConstraint", [](TimeConstraint& c) { c.Insert("c1", ElemConstraint::LessThan, 5); }),
    };
}

} // namespace

// A copy, made by Copy() or by the copy constructor, equals its original and writes the
// same text; the samples are not empty, so a copy that lost its content shows.
TEST(Registry, CopiesOfEveryTypeEqualTheirOriginals)
{
    std::vector<CopyCase> cases = CopyCases();
    for (const std::string& name : TypeRegistry::G()->Names()) {
        // Types registered without a prototype cannot be made by name, so they are skipped.
        if (!TypeRegistry::G()->Definitionp(name)->Prototype())
            continue;
        auto known = std::find_if(cases.begin(), cases.end(), [&](const CopyCase& c) { return c.mName == name; });
        ASSERT_NE(known, cases.end()) << "no copy case for the registered type " << name;
        std::unique_ptr<Type> registered(NewOrvaneObject(name));
        // The registry's object and the case's object must be of the same class, so a case that
        // builds a base or a relative of the registered type fails.
        EXPECT_EQ(typeid(*registered), typeid(*known->mMake())) << name;
    }
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.mName);
        std::unique_ptr<Type> original = c.mMake();
        std::unique_ptr<Type> fresh(original->New());
        // The filled original must write text that differs from an empty object's. Otherwise a
        // copy that lost its content could still compare equal.
        ASSERT_NE(fresh->ToString(), original->ToString());
        std::unique_ptr<Type> copy(original->Copy());
        std::unique_ptr<Type> constructed = c.mCopyConstruct(*original);
        // Both duplicates are checked by Equal and by their written text, so a difference that one
        // of the two checks misses still shows.
        for (const Type* duplicate : {copy.get(), constructed.get()}) {
            EXPECT_EQ(typeid(*duplicate), typeid(*original));
            EXPECT_TRUE(duplicate->Equal(*original));
            EXPECT_EQ(duplicate->ToString(), original->ToString());
        }
    }
}
