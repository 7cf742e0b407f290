/*
 * Covers error reporting and the general interface of TBaseSet. ExpectError checks the id, origin
 * and message of a thrown Exception, and that it is not muted. EvenSet overrides Valid to reject
 * odd elements, which gives an insert that fails. Later tests cover the attribute interface of a
 * plain set, assignment, equality and cast across classes, type information, section labels in
 * token output, and the statistics and debug texts.
 */
#include "orvane/containers/baseset.h"
#include "orvane/containers/transset.h"

#include <gtest/gtest.h>

#include <functional>

using namespace orvane;
using Set = TBaseSet<Idx>;

namespace {

// A set that refuses odd elements.
class EvenSet : public TBaseSet<Idx> {
public:
    // Odd values are invalid, so Insert(3) throws.
    bool Valid(const Idx& e) const override { return e % 2 == 0; }
};

void ExpectError(const std::function<void()>& action, unsigned id, const std::string& whoami,
                 const std::string& message)
{
    try {
        action();
        ADD_FAILURE() << "no exception, expected " << id;
    } catch (const Exception& e) {
        EXPECT_EQ(e.Id(), id);
        EXPECT_EQ(e.Whoami(), whoami);
        EXPECT_EQ(e.Message(), message);
        EXPECT_FALSE(e.Mute());
    }
}

} // namespace

TEST(BaseSetErrors, IdsTextsAndNoChange)
{
    EvenSet even;
    even.Insert(2);
    EvenSet client(even);
    // A failing insert raises id 61 and leaves the client attached to even.
    ExpectError([&] { even.Insert(3); }, 61, "BaseSet::Insert", "cannot insert invalid element\n");
    EXPECT_EQ(client.DataOwner(), &even);

    // Erase at End raises 62; the set keeps its one element and its client.
    ExpectError([&] { even.Erase(even.End()); }, 62, "BaseSet::Erase", "iterator out of range \n");
    EXPECT_EQ(client.DataOwner(), &even);
    EXPECT_EQ(even.Size(), 1u);

    Set named;
    named.Name("States");
    named.Insert(1);
    // A set without attributes throws 63 from Attributep, and the message names the set and its
    // type.
    ExpectError([&] { named.Attributep(1); }, 63, "TBaseSet::Attributep(rElem)",
                "cannot get attribute for TBaseSet \"States\" type orvane::TBaseSet<unsigned int, std::less<unsigned int> >");
    ExpectError([&] { named.Attribute(1, Integer(3)); }, 63, "TBaseSet::Attribute(elem,attr)",
                "cannot cast attribute \n");

    TransSet trans;
    trans.Insert(1, 2, 3);
    // TransSet reports the same erase error as the base set.
    ExpectError([&] { trans.Erase(trans.End()); }, 62, "BaseSet::Erase", "iterator out of range \n");
}

TEST(BaseSetErrors, PlainSetAnswersTheAttributeInterface)
{
    Set a;
    a.Insert(1);
    // A void attribute is accepted but stores nothing.
    a.Attribute(1, AttributeVoid());
    EXPECT_EQ(a.AttributesSize(), 0);
    // AttributeTry accepts AttributeVoid and refuses Integer.
    EXPECT_TRUE(a.AttributeTry(AttributeVoid()));
    EXPECT_FALSE(a.AttributeTry(Integer(1)));
    EXPECT_TRUE(a.Attribute(1).IsDefault());
    // Even a non-member reads the default attribute without throwing.
    EXPECT_TRUE(a.Attribute(99).IsDefault());
    EXPECT_TRUE(a.EqualAttributes(Set()));
    EXPECT_EQ(typeid(*a.Attributep()), typeid(AttributeVoid));
    EXPECT_TRUE(a.Str(1).empty());
}

TEST(BaseSetTypes, AssignEqualAndCast)
{
    Set a;
    a.Insert(1);
    EvenSet even;
    even.Insert(2);
    // Equal needs the same run-time class; operator== compares the elements only.
    Set b(a);
    EXPECT_TRUE(a.Equal(b));
    Set c;
    c.Assign(even);
    EXPECT_EQ(c.Size(), 1u);
    EXPECT_TRUE(c == even);
    EXPECT_FALSE(c.Equal(even));
    // Another class than a set: the set is cleared.
    c.Assign(Integer(4));
    EXPECT_TRUE(c.Empty());

    TransSet trans;
    // Cast returns nullptr for a TransSet and for a null argument, and the argument itself for an
    // EvenSet.
    EXPECT_EQ(a.Cast(&trans), nullptr);
    EXPECT_EQ(a.Cast(nullptr), nullptr);
    EXPECT_EQ(a.Cast(&even), &even);
    // New yields an empty set named BaseSet; Copy yields a set whose data owner is a.
    std::unique_ptr<Set> fresh(a.New());
    EXPECT_TRUE(fresh->Empty());
    EXPECT_EQ(fresh->Name(), "BaseSet");
    std::unique_ptr<Set> copy(a.Copy());
    EXPECT_EQ(copy->DataOwner(), &a);
}

TEST(BaseSetTypes, TypeInformationOfAnUnregisteredSet)
{
    Set a;
    EXPECT_EQ(a.TypeDefinitionp(), nullptr);
    EXPECT_EQ(a.TypeName(), "");
    EXPECT_EQ(a.XElementTag(), "Element");
    a.XElementTag("State");
    EXPECT_EQ(a.XElementTag(), "State");
    a.TypeName("Special");
    EXPECT_EQ(a.TypeName(), "Special");
}

TEST(BaseSetTokens, SectionLabels)
{
    Set a;
    // With no name, or an empty one, the section label is BaseSet.
    EXPECT_EQ(a.ToString(), "<BaseSet>\n</BaseSet>\n");
    a.Name("Mine");
    EXPECT_EQ(a.ToString(), "<Mine>\n</Mine>\n");
    EXPECT_EQ(a.ToString("Given"), "<Given>\n</Given>\n");
    a.Name("");
    EXPECT_EQ(a.ToString(), "<BaseSet>\n</BaseSet>\n");

    Set read;
    read.Name("");
    // Reading without a label takes the set's name from the section read; with a label given, a
    // section of another name throws.
    read.FromString("<BaseSet> </BaseSet>");
    EXPECT_EQ(read.Name(), "BaseSet");
    read.FromString("% comment\n<Other> </Other>", "Other");
    EXPECT_EQ(read.Name(), "Other");
    EXPECT_THROW(read.FromString("<Other> </Other>", "Wrong"), Exception);
}

TEST(BaseSetTokens, StatisticsAndDebugComments)
{
    Set a;
    EXPECT_EQ(a.ToSText(), "% Type: unregistered\n% Size: 0\n% Shared Data: #0 clients\n");
    for (Idx i = 1; i <= 5; ++i)
        a.Insert(i);
    Set b(a), c(a);
    // The open iterator on b appears in the debug text as one iterator, next to two shares.
    auto it = b.Begin();
    EXPECT_EQ(b.ToSText(), "% Type: unregistered\n% Size: 5\n% Shared Data: #2 clients\n");
    EXPECT_EQ(b.ToDText(), "% Type: unregistered\n%\n% Size/Attributes: 5/0\n% Shares/Iterators: 2/1\n%\n");
}
