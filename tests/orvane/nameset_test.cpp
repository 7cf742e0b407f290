/*
 * Exercises NameSet and its registered form EventSet, named "Alphabet", which map names to indices
 * through a symbol table. The default is the global event table, so sets on that table agree on
 * indices. Inserting an index without a name is refused, and so is mixing sets with different
 * tables. The tests also cover registry lookup, the element tag, and round trips through token
 * text and files, including nested attribute sections that weighted sets keep and plain sets skip.
 */
#include "orvane/sets/nameset.h"

#include "weightedset.h"
#include "coretest.h"

#include <gtest/gtest.h>

#include <memory>

using namespace orvane;

using WeightedNameSet = Weighted<NameSet>;

TEST(SetsNameSet, NamesOverTheGlobalEventTable)
{
    EventSet alphabet;
    EXPECT_EQ(alphabet.Name(), "Alphabet");
    EXPECT_EQ(alphabet.SymbolTablep(), SymbolTable::GlobalEventSymbolTablep());
    // The index comes from the global table; Index, SymbolicName and Str all resolve through that
    // same table.
    Idx a = alphabet.Insert("alpha");
    EXPECT_EQ(alphabet.Index("alpha"), a);
    EXPECT_EQ(alphabet.SymbolicName(a), "alpha");
    EXPECT_EQ(alphabet.Str(a), "alpha");
    EXPECT_TRUE(alphabet.Exists("alpha"));
    EXPECT_EQ(*alphabet.Find("alpha"), a);
    // An unknown name gives End rather than throwing, and erasing it reports false.
    EXPECT_EQ(alphabet.Find("never_seen"), alphabet.End());
    EXPECT_FALSE(alphabet.Erase("never_seen"));
    EXPECT_TRUE(alphabet.Erase("alpha"));

    NameSet other;
    other.Insert("alpha");
    // A second set on the global table gets the same index for the same name.
    EXPECT_EQ(other.Index("alpha"), a);
}

TEST(SetsNameSet, IndicesNeedASymbolicName)
{
    SymbolTable table;
    NameSet set;
    set.SymbolTablep(&table);
    try {
        // The local table is empty, so 42 has no name and nothing is inserted; Str still falls
        // back to the number.
        set.Insert(Idx(42));
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Id(), IdNoSymbolicName);
        EXPECT_EQ(e.Message(), "index 42 has no symbolic name\n");
    }
    EXPECT_TRUE(set.Empty());
    EXPECT_EQ(set.Str(42), "42");
}

TEST(SetsNameSet, MixingRequiresOneSymbolTable)
{
    SymbolTable table;
    NameSet local;
    local.SymbolTablep(&table);
    local.Insert("a");
    NameSet global;
    global.Insert("a");
    // Equal names in different tables are neither equal nor included, since their indices belong
    // to different tables.
    EXPECT_FALSE(local == global);
    EXPECT_FALSE(local <= global);
    try {
        // Mixing tables throws IdSymbolTableMismatch and leaves global with its one element.
        global.InsertSet(local);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Id(), IdSymbolTableMismatch);
        EXPECT_EQ(e.Whoami(), "NameSet::InsertSet");
    }
    EXPECT_EQ(global.Size(), 1u);

    NameSet more;
    more.Insert("a");
    more.Insert("b");
    global.InsertSet(more);
    EXPECT_TRUE(global == more);
    // New gives an empty set bound to the same symbol table as its source.
    std::unique_ptr<NameSet> fresh(local.New());
    EXPECT_EQ(fresh->SymbolTablep(), &table);
    EXPECT_TRUE(fresh->Empty());
    // Moving to another table keeps the names.
    local.SymbolTablep(SymbolTable::GlobalEventSymbolTablep());
    // Inclusion holds in one direction only: local's "a" is in more, which also has "b".
    EXPECT_TRUE(local <= more);
    EXPECT_TRUE(more >= local);
    EXPECT_FALSE(more <= local);
}

TEST(SetsNameSet, RegisteredAsAlphabet)
{
    EventSet alphabet;
    EXPECT_EQ(alphabet.TypeName(), "Alphabet");
    // The factory builds an EventSet from the registered name "Alphabet".
    std::unique_ptr<Type> made(NewOrvaneObject("Alphabet"));
    EXPECT_NE(dynamic_cast<EventSet*>(made.get()), nullptr);
    // Section and documentation are checked only after the registry file is loaded.
    LoadRegistry(KEL_SOURCE_DIR "/data/liborvane.rti");
    const TypeDefinition* definition = TypeRegistry::G()->Definitionp("Alphabet");
    ASSERT_NE(definition, nullptr);
    EXPECT_EQ(definition->Section(), "CoreOrvane");
    EXPECT_FALSE(definition->TextDoc().empty());
    NameSet plain;
    // An unregistered NameSet has an empty type name, so Equal fails against an EventSet while ==
    // by content holds.
    EXPECT_EQ(plain.TypeName(), "");
    EXPECT_FALSE(plain.Equal(alphabet));
    EXPECT_TRUE(plain == alphabet);
}

// A registered type's element tag is used as it stands, also when it is empty; only an
// unregistered set falls back to "Element".
TEST(SetsNameSet, ElementTagOfTheRegisteredType)
{
    // The registry's tag is saved first and restored afterwards, so later code sees it unchanged.
    TypeDefinition* definition = TypeRegistry::G()->Definitionp("Alphabet");
    ASSERT_NE(definition, nullptr);
    std::string tag = definition->XElementTag();
    definition->XElementTag("");
    EXPECT_EQ(EventSet().XElementTag(), "");
    definition->XElementTag("Event");
    EXPECT_EQ(EventSet().XElementTag(), "Event");
    definition->XElementTag(tag);
    EXPECT_EQ(NameSet().XElementTag(), "Element");
}

TEST(SetsNameSet, TokenRoundTripWithCommentsAndStatistics)
{
    EventSet alphabet;
    alphabet.Name("Plant events");
    for (const char* name : {"start", "stop", "12", "with-dash"})
        alphabet.Insert(name);
    std::string text = alphabet.ToString();
    EXPECT_EQ(text.substr(0, text.find('\n')), "<Alphabet name=\"Plant events\">");
    // Statistics text is put right after the opening tag to show that reading skips it.
    text.insert(text.find('\n') + 1, alphabet.ToSText());

    EventSet read;
    read.FromString("% file head\n" + text);
    EXPECT_TRUE(read == alphabet);
    EXPECT_EQ(read.Name(), "Plant events");

    std::string file = TestTempPath() + "/events.alph";
    alphabet.Write(file);
    EventSet fromFile;
    fromFile.Read(file);
    EXPECT_TRUE(fromFile == alphabet);
    EXPECT_EQ(fromFile.Name(), "Plant events");

    // A bare number in an Alphabet section is refused, and so is a section without its end tag.
    EXPECT_THROW(read.FromString("<Alphabet> 12 </Alphabet>"), Exception);
    EXPECT_THROW(read.FromString("<Alphabet> a", "Alphabet"), Exception);
}

TEST(SetsNameSet, ElementAttributesAsNestedSections)
{
    WeightedNameSet weighted;
    Idx a = weighted.Insert("wa");
    Idx b = weighted.Insert("wb");
    weighted.Attribute(b, Weight(5));
    std::string text = weighted.ToString("Events");
    // A weighted element's Weight section starts on the next line, indented; a default-weight
    // element gets no section.
    EXPECT_NE(text.find("wb\n  <Weight>"), std::string::npos) << text;
    EXPECT_EQ(text.find("wa <Weight>"), std::string::npos);

    WeightedNameSet read;
    read.FromString(text, "Events");
    EXPECT_TRUE(read == weighted);
    EXPECT_EQ(read.WeightOf(b), 5);
    EXPECT_TRUE(read.Attribute(a).IsDefault());

    // A plain name set passes over the attributes it cannot hold.
    NameSet plain;
    plain.FromString(text, "Events");
    EXPECT_EQ(plain.Size(), 2u);
    // "wb" is read even though its Weight section follows it.
    EXPECT_TRUE(plain.Exists("wb"));
}
