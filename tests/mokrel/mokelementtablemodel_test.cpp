#include "testmain.h"

#include "mokrel/mokelementtablemodel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>

namespace {

using Row = MokElementTableModel::Row;

// A state row per letter, named after it; an upper-case letter is a marked state.
QVector<Row> RowsOf(const QString& states)
{
    QVector<Row> rows;
    for (QChar c : states)
        rows.append({MokElement::FromState(c.toLower().unicode()), {QString(c.toLower())}, {c.isUpper()}});
    return rows;
}

QString Shown(const MokElementTableModel& model)
{
    QString shown;
    for (int r = 0; r < model.rowCount(); ++r) {
        const QString name = model.index(r, 0).data().toString();
        shown += model.index(r, 1).data(Qt::CheckStateRole).toInt() == Qt::Checked ? name.toUpper() : name;
    }
    return shown;
}

int Counted(const QSignalSpy& spy)
{
    int rows = 0;
    for (const QList<QVariant>& args : spy)
        rows += args.at(2).toInt() - args.at(1).toInt() + 1;
    return rows;
}

} // namespace

// Each change goes from the rows shown to new ones: the rows shown after it equal the new
// ones, the model's signals are consistent, rows of elements that went are removed and rows
// of new ones inserted, and every index of an element that stays follows it.
TEST(MokElementTableModel, NewRowsChangeOnlyWhatDiffers)
{
    struct Case {
        const char* before;
        const char* after;
        int inserted;
        int removed;
    };
    const Case cases[] = {
        {"", "abc", 3, 0},     {"abc", "", 0, 3},      {"abc", "abcd", 1, 0},  {"abc", "xabc", 1, 0},
        {"abd", "abcd", 1, 0}, {"abcd", "abd", 0, 1},  {"abcde", "ae", 0, 3}, {"abc", "aBc", 0, 0},
        {"abc", "axc", 1, 1},  {"abcd", "axyzd", 3, 2}, {"abc", "xyz", 3, 3},   {"abc", "abc", 0, 0},
        {"abcde", "bxdey", 2, 2}, {"abc", "cab", 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " -> " + c.after);
        MokElementTableModel model({"State"}, {"Marked"});
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.Rows(RowsOf(c.before));
        QList<QPersistentModelIndex> kept;
        for (int r = 0; r < model.rowCount(); ++r)
            kept << QPersistentModelIndex(model.index(r, 0));
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.Rows(RowsOf(c.after));
        EXPECT_EQ(Shown(model), c.after);
        EXPECT_EQ(Counted(inserted), c.inserted);
        EXPECT_EQ(Counted(removed), c.removed);
        EXPECT_TRUE(reset.isEmpty());
        // A row that stays in order keeps its index on its element.
        const QString after = QString(c.after).toLower();
        int staying = 0;
        for (int i = 0; i < kept.size(); ++i) {
            const QChar name = c.before[i];
            if (kept[i].isValid()) {
                ++staying;
                EXPECT_EQ(kept[i].data().toString(), QString(name.toLower()));
            }
        }
        EXPECT_EQ(staying, int(strlen(c.before)) - c.removed);
    }
}

// Many rows changing all over (an event renamed in a large generator) change in one go, and
// still every index of an element that stays follows it.
TEST(MokElementTableModel, ManyChangesAllOverKeepTheIndexesOfWhatStays)
{
    auto rowsOf = [](int size, int renamedEvery, int extra) {
        QVector<Row> rows;
        for (int i = 0; i < size; ++i) {
            const bool renamed = renamedEvery && i % renamedEvery == 1;
            rows.append({MokElement::FromTrans(i, renamed ? 9 : 1, i), {QString::number(i)}, {}});
        }
        for (int i = 0; i < extra; ++i)
            rows.append({MokElement::FromTrans(size + i, 1, 0), {QString("new")}, {}});
        return rows;
    };
    for (const int extra : {0, 30}) {
        for (const int shrink : {0, 40}) {
            SCOPED_TRACE(QString("%1 more, %2 fewer").arg(extra).arg(shrink).toStdString());
            MokElementTableModel model({"From"}, {});
            QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
            model.Rows(rowsOf(300, 0, 0));
            QList<QPersistentModelIndex> kept;
            for (int r = 0; r < model.rowCount(); ++r)
                kept << QPersistentModelIndex(model.index(r, 0));
            const QVector<Row> after = rowsOf(300 - shrink, 3, extra);
            model.Rows(after);
            ASSERT_EQ(model.Rows(), after);
            for (int i = 0; i < kept.size(); ++i) {
                const bool stays = i < 300 - shrink && i % 3 != 1;
                ASSERT_EQ(kept[i].isValid(), stays) << i;
                if (stays) {
                    EXPECT_EQ(kept[i].row(), i);
                }
            }
        }
    }
}

// A row edited as a whole asks once, with all its texts, when it is submitted; until then
// it keeps what was typed through new rows, and revert gives it back. A draft stays the
// last row until it is submitted and the answer's rows come.
TEST(MokElementTableModel, RowEditsAskOnceAndKeepWhatWasTyped)
{
    MokElementTableModel model({"From", "To"}, {});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.EditableColumns({0, 1});
    model.RowEdits(true);
    auto trans = [](char from, char to) {
        return Row{MokElement::FromTrans(from, 1, to), {QString(from), QString(to)}, {}};
    };
    model.Rows({trans('a', 'b'), trans('b', 'c')});
    QSignalSpy asked(&model, &MokElementTableModel::RowRequest);
    QSignalSpy texts(&model, &MokElementTableModel::TextRequest);
    model.setData(model.index(1, 0), "x");
    model.setData(model.index(1, 1), "y");
    model.Rows({trans('a', 'a'), trans('a', 'b'), trans('b', 'c')});
    EXPECT_EQ(model.EditedRow(), 2);
    EXPECT_EQ(model.index(2, 0).data().toString() + model.index(2, 1).data().toString(), "xy");
    EXPECT_TRUE(asked.isEmpty());
    model.submit();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().at(0).value<MokElement>(), MokElement::FromTrans('b', 1, 'c'));
    EXPECT_EQ(asked.first().at(1).toStringList(), QStringList({"x", "y"}));
    EXPECT_EQ(model.EditedRow(), -1);
    EXPECT_TRUE(texts.isEmpty());

    // Escape: the row as it was, nothing asked.
    model.setData(model.index(0, 1), "q");
    model.revert();
    EXPECT_EQ(model.index(0, 1).data().toString(), "a");
    model.submit();
    EXPECT_EQ(asked.size(), 1);

    EXPECT_EQ(model.Draft({"c", "a"}), 3);
    model.Rows({trans('a', 'b'), trans('b', 'c')});
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.Rows().last().mElement, MokElement());
    model.submit();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked.last().at(0).value<MokElement>(), MokElement());
    EXPECT_EQ(asked.last().at(1).toStringList(), QStringList({"c", "a"}));
    model.Rows({trans('a', 'b'), trans('b', 'c'), trans('c', 'a')});
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.Rows().last().mElement, MokElement::FromTrans('c', 1, 'a'));
}

// The user's edits leave as requests and stay shown; an unchanged value asks nothing.
TEST(MokElementTableModel, EditsAskAndHighlitesFollowTheElements)
{
    MokElementTableModel model({"State"}, {"Marked"});
    model.EditableColumns({0});
    model.Rows(RowsOf("aB"));
    QSignalSpy texts(&model, &MokElementTableModel::TextRequest);
    QSignalSpy flags(&model, &MokElementTableModel::FlagRequest);
    EXPECT_TRUE(model.setData(model.index(0, 0), "a"));
    EXPECT_TRUE(model.setData(model.index(1, 1), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(texts.isEmpty());
    EXPECT_TRUE(flags.isEmpty());
    model.setData(model.index(0, 0), "home");
    model.setData(model.index(1, 1), Qt::Unchecked, Qt::CheckStateRole);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts.first().at(0).value<MokElement>(), MokElement::FromState('a'));
    EXPECT_EQ(texts.first().at(2).toString(), "home");
    ASSERT_EQ(flags.size(), 1);
    EXPECT_FALSE(flags.first().at(2).toBool());
    EXPECT_EQ(Shown(model), "homeb");
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsUserCheckable);

    model.Highlite({MokElement::FromState('b')});
    EXPECT_FALSE(model.index(0, 0).data(Qt::BackgroundRole).isValid());
    EXPECT_TRUE(model.index(1, 1).data(Qt::BackgroundRole).isValid());
    // A highlited element keeps its colour where it moves.
    model.Rows(RowsOf("xab"));
    EXPECT_TRUE(model.index(2, 0).data(Qt::BackgroundRole).isValid());
    EXPECT_FALSE(model.index(1, 0).data(Qt::BackgroundRole).isValid());
}
