// The "Script" tab: its controls call the run control, and it passes the editor's texts
// and changes on.
#include "editorfixture.h"

#include "script/scrprogbrowser.h"

#include <QGroupBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

class ScrProgBrowserTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        mBrowser = std::make_unique<ScrProgBrowser>(&mVariables, &mFunctions);
    }

    void TearDown() override
    {
        mBrowser.reset();
        EditorTest::TearDown();
    }

    QPushButton* Button(const QString& text) const
    {
        for (QPushButton* button : mBrowser->findChildren<QPushButton*>())
            if (button->text() == text)
                return button;
        return nullptr;
    }

    std::unique_ptr<ScrProgBrowser> mBrowser;
};

TEST_F(ScrProgBrowserTest, OperationsAboveControls)
{
    const QList<QGroupBox*> boxes = mBrowser->findChildren<QGroupBox*>();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes.at(0)->title(), QStringLiteral("List of Operations"));
    EXPECT_EQ(boxes.at(1)->title(), QStringLiteral("Controls"));
    EXPECT_EQ(mBrowser->ProgWidget()->parentWidget(), boxes.at(0));
    for (const char* text : {"Init.", "Step", "Exec."})
        EXPECT_NE(Button(QString::fromLatin1(text)), nullptr) << text;
}

TEST_F(ScrProgBrowserTest, ButtonsInitialiseStepAndRun)
{
    ScrProgram* program = mBrowser->ProgWidget()->Program();
    for (const char* name : {"S1", "S2"}) {
        AddScript(QString::fromLatin1(name), QStringLiteral("local x = 1"));
        program->Insert(program->Size(), QString::fromLatin1(name));
    }
    QSignalSpy messages(mBrowser.get(), &ScrProgBrowser::TextMessage);
    QTest::mousePress(Button(QStringLiteral("Init.")), Qt::LeftButton);
    EXPECT_EQ(program->At(0)->State(), ScrOperation::Ready);
    EXPECT_TRUE(messages.isEmpty());
    QTest::mousePress(Button(QStringLiteral("Step")), Qt::LeftButton);
    EXPECT_EQ(program->At(0)->State(), ScrOperation::Done);
    EXPECT_EQ(program->At(1)->State(), ScrOperation::Ready);
    QTest::mousePress(Button(QStringLiteral("Exec.")), Qt::LeftButton);
    EXPECT_EQ(program->At(1)->State(), ScrOperation::Done);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.last().at(0).toString(), QStringLiteral("Running script: done."));
}

TEST_F(ScrProgBrowserTest, ModifiedFlagFollowsTheEditor)
{
    QSignalSpy modified(mBrowser.get(), &ScrProgBrowser::NotifyModified);
    mBrowser->ProgWidget()->OperationAppend(QStringLiteral("Parallel"));
    EXPECT_TRUE(mBrowser->Modified());
    ASSERT_EQ(modified.size(), 1);
    mBrowser->Modified(false);
    EXPECT_FALSE(mBrowser->ProgWidget()->Modified());
    EXPECT_EQ(modified.size(), 2);
    mBrowser->Modified(false);
    EXPECT_EQ(modified.size(), 2);
}

} // namespace
