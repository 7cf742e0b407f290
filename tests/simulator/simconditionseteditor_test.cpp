/*
 * Tests for the condition set editor. A registry-built widget wraps the editor view, tied to a
 * simulator and a condition set; the tests change table cells, the kind combo box and the event
 * edits, then check that the same set changed in place. Edits it refuses report through the
 * model's error signal and leave the set equal to a copy.
 */
#include "simulator/simconditionseteditor.h"

#include "simfixture.h"
#include "testmain.h"

#include "mokrel/moksymboledit.h"
#include "mokrel/mokwidget.h"
#include "orvane/sim/simconditionset.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QTableWidget>

#include <memory>

namespace {

class SimConditionSetEditorTest : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        // Registration comes first, since NewWidget finds the editor by its tag.
        SimConditionSetEditor::Register();
        mpWidget.reset(MokTypeRegistry::NewWidget(SimConditionSetEditor::msTag));
        ASSERT_TRUE(mpWidget);
        mpEditor = qobject_cast<SimConditionSetEditor*>(mpWidget->View());
        ASSERT_TRUE(mpEditor);
        // The editor resolves state names against this simulator; the tests look the same names up
        // in its first component generator.
        mpEditor->Simulator(&mSim);
        mpWidget->InsertOrvaneObject(&mConditions);
    }

    // Dereferences Begin, so it holds only on a non-empty set; each test adds a condition before
    // calling it.
    const orvane::SimConditionAttribute& Only() const { return mConditions.Attribute(*mConditions.Begin()); }

    // Declared before mpWidget, so it is destroyed after the widget that edits it.
    orvane::SimConditionSet mConditions;
    std::unique_ptr<MokWidget> mpWidget;
    SimConditionSetEditor* mpEditor = nullptr;
};

TEST_F(SimConditionSetEditorTest, EditsTheSetInPlace)
{
    mpEditor->UserAdd();
    ProcessEvents();
    ASSERT_EQ(mConditions.Size(), 1u);
    EXPECT_TRUE(Only().Enabled());
    EXPECT_EQ(mpEditor->Table()->rowCount(), 1);
    EXPECT_EQ(mpEditor->Table()->item(0, 0)->text(), "Condition");

    mpEditor->StatesTable()->item(0, 1)->setText("Busy");
    ProcessEvents();
    ASSERT_GE(Only().StateSets().size(), 1u);
    EXPECT_TRUE(Only().StateSets().at(0).Exists(mSim.ComponentGenerator(0)->StateIndex("Busy")));
    EXPECT_EQ(mpEditor->Table()->item(0, 4)->text(), "M: Busy");

    mpEditor->Table()->item(0, 3)->setCheckState(Qt::Checked);
    ProcessEvents();
    EXPECT_TRUE(Only().Breakpoint());

    mpEditor->Table()->item(0, 0)->setText("busy");
    ProcessEvents();
    EXPECT_TRUE(mConditions.Exists("busy"));
    EXPECT_FALSE(mConditions.Exists("Condition"));
    EXPECT_TRUE(Only().Breakpoint());
}

TEST_F(SimConditionSetEditorTest, EventConditionsTakeStartAndStopEvents)
{
    mpEditor->UserAdd();
    ProcessEvents();
    auto* kind = qobject_cast<QComboBox*>(mpEditor->Table()->cellWidget(0, 1));
    ASSERT_TRUE(kind);
    kind->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt sends only for user choices, so the test
    // emits it.
    emit kind->activated(1);
    ProcessEvents();
    EXPECT_TRUE(Only().IsEventCondition());
    mpEditor->StartEdit()->setText("go x");
    emit mpEditor->StartEdit()->editingFinished();
    mpEditor->StopEdit()->setText("done");
    emit mpEditor->StopEdit()->editingFinished();
    ProcessEvents();
    // "go x" gives two start events, one per word.
    EXPECT_EQ(Only().StartEvents().Size(), 2u);
    EXPECT_TRUE(Only().StopEvents().Exists("done"));
    EXPECT_TRUE(mpEditor->StartEdit()->Completer()->Contains("go"));
}

TEST_F(SimConditionSetEditorTest, RefusedEditsSayWhyAndChangeNothing)
{
    mpEditor->UserAdd();
    mpEditor->UserAdd();
    ProcessEvents();
    ASSERT_EQ(mConditions.Size(), 2u);
    const orvane::SimConditionSet before = mConditions;
    QSignalSpy errors(mpWidget->Model(), &MokModel::ErrorMessage);
    mpEditor->Table()->setCurrentCell(0, 0);
    mpEditor->StatesTable()->item(0, 1)->setText("Nowhere");
    mpEditor->Table()->item(1, 0)->setText(mpEditor->Table()->item(0, 0)->text());
    mpEditor->Table()->item(0, 0)->setText("not a name");
    // No editingFinished follows this edit, so it adds no error; the three errors come from the
    // unknown state, the duplicate name and the invalid name.
    mpEditor->StopEdit()->setText("1bad");
    ProcessEvents();
    EXPECT_EQ(errors.count(), 3);
    EXPECT_TRUE(mConditions == before);

    mpEditor->UserRemove();
    ProcessEvents();
    EXPECT_EQ(mConditions.Size(), 1u);
}

} // namespace
