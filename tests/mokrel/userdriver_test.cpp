#include "testmain.h"
#include "userdriver.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTableWidget>
#include <QTest>
#include <QThread>

namespace {

// A table whose context menu opens late, as on a busy machine: the driver's poll is due
// before the window system has delivered the menu's activation. Its entry adds a row and
// opens the editor of its cell.
class SlowMenuTable : public QTableWidget {
public:
    SlowMenuTable() : QTableWidget(1, 1)
    {
        setItem(0, 0, new QTableWidgetItem("first"));
        mAdd = new QAction("&Add Row", this);
        connect(mAdd, &QAction::triggered, this, [this] {
            insertRow(rowCount());
            setItem(rowCount() - 1, 0, new QTableWidgetItem);
            setCurrentCell(rowCount() - 1, 0);
            editItem(item(rowCount() - 1, 0));
        });
    }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        QThread::msleep(100);
        QMenu menu;
        menu.addAction(mAdd);
        menu.exec(event->globalPos());
    }

private:
    QAction* mAdd;
};

} // namespace

// An entry that opens an editor is followed by typing into that editor, however late the
// menu opened.
TEST(UserDriverTest, TypingAfterAContextMenuGoesToTheEditorItOpened)
{
    SlowMenuTable table;
    table.show();
    QApplication::setActiveWindow(&table);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&table));
    for (const QString text : {"typed", "again"}) {
        SCOPED_TRACE(text.toStdString());
        const QPoint at = table.visualItemRect(table.item(0, 0)).center();
        QStringList shown;
        ASSERT_TRUE(UserDriver::ChooseFromContextMenu(table.viewport(), at, "Add Row", &shown));
        EXPECT_EQ(shown, QStringList("Add Row"));
        ASSERT_TRUE(UserDriver::Type(text + "<Return>"));
        EXPECT_EQ(table.item(table.rowCount() - 1, 0)->text(), text);
    }
    EXPECT_EQ(table.rowCount(), 3);
    // An entry the menu lacks is refused, and the menu closes.
    EXPECT_FALSE(UserDriver::ChooseFromContextMenu(table.viewport(), QPoint(5, 5), "Remove Row"));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}
