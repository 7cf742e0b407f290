#pragma once

#include "coretest.h"

#include "workspace/wspitem.h"
#include "workspace/wsppool.h"

#include "mokrel/mokstyle.h"
#include "orvane/base/consoleout.h"
#include "orvane/base/exception.h"
#include "orvane/base/tokenreader.h"
#include "orvane/base/tokenwriter.h"

#include <QLabel>

#include <string>
#include <vector>

// A concrete item for the tests: one text value, a record "TestItem" in pool sections
// and a file "TestValue" of its own. Its editor state is the pending value, which Flush
// commits.
class TestItem : public WspItem {
public:
    explicit TestItem(const QString& name = QString(), const QString& value = QString())
    {
        mName = name;
        setProperty("Item", mName);
        mValue = value;
        mFileFilters = QStringList{"Test files (*.test)"};
        mFileSuffix = "test";
        mFileTitle = "Link \"%1\" to file";
    }

    QString mValue;
    QString mPending;
    int mFlushes = 0;
    // The next import throws with this message (null: imports read the file).
    QString mImportError;

    void Flush() override
    {
        ++mFlushes;
        if (!mPending.isNull()) {
            mValue = mPending;
            mPending = QString();
        }
    }
    void SetVisual(bool visual) { mVisual = visual; }
    void SetSatelite(bool satelite) { mSatelite = satelite; }

    QWidget* NewMainWidget() override { return new QLabel(mValue); }
    QWidget* NewSateliteWidget() override
    {
        auto* label = new QLabel("satellite");
        label->setMinimumWidth(200);
        return label;
    }

protected:
    void DoWrite(orvane::TokenWriter& writer, const QString&) override
    {
        writer.WriteBegin("TestItem");
        writer.WriteString(MokStyle::StrFromQStr(mName));
        writer.WriteString(MokStyle::StrFromQStr(mValue));
        if (mShown)
            writer.WriteOption("Shown");
        writer.WriteEnd("TestItem");
    }

    // A record must begin with <TestItem>; anything else is refused without consuming it.
    void DoRead(orvane::TokenReader& reader, const QString&) override
    {
        orvane::Token token;
        reader.Peek(token);
        if (!token.IsBegin("TestItem"))
            throw orvane::Exception("TestItem::DoRead", "record expected");
        reader.ReadBegin("TestItem");
        Name(MokStyle::QStrFromStr(reader.ReadString()));
        mValue = MokStyle::QStrFromStr(reader.ReadString());
        while (!reader.Eos("TestItem")) {
            reader.Get(token);
            if (token.IsOption() && token.StringValue() == "Shown")
                mShown = true;
        }
        reader.ReadEnd("TestItem");
        if (mValue == "late")
            throw orvane::Exception("TestItem::DoRead", "refused after reading the record");
    }

    void DoExportFile(const QString& file, const QString&) override
    {
        orvane::TokenWriter writer(MokStyle::LfnFromQStr(file));
        writer.WriteBegin("TestValue");
        writer.WriteString(MokStyle::StrFromQStr(mValue));
        writer.WriteEnd("TestValue");
        writer.Close();
    }

    void DoImportFile(const QString& file, const QString&) override
    {
        if (!mImportError.isNull())
            throw orvane::Exception("TestItem::DoImportFile", MokStyle::StrFromQStr(mImportError));
        orvane::TokenReader reader(MokStyle::LfnFromQStr(file));
        reader.ReadBegin("TestValue");
        const QString value = MokStyle::QStrFromStr(reader.ReadString());
        reader.ReadEnd("TestValue");
        mValue = value;
    }
};

class TestPool : public WspPool {
public:
    TestPool() : WspPool(TypeWspItem)
    {
        mLabel = "TestPool";
        mTitle = "Items";
        ResetHeader();
    }
    using WspPool::Insert;
    using WspPool::NewContextMenu;

    WspItem* NewItem() override { return new TestItem; }
    // New items are named after "Item", as the real pools name theirs.
    int Insert(int row) override { return WspPool::Insert(row, UniqueName("Item")); }
    // A second form with other arguments, as the variable pool adds one (row, type).
    int Insert(int row, int type) { return type == TypeWspItem ? Insert(row) : -1; }
};

