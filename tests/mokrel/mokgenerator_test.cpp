/*
 * Tests the generator editor through its model, its view's tables and graph, and the graph view's
 * background layout. Most tests load the factory example with FactoryModel, open a view with
 * NewView, and drive it by direct model calls or synthesized mouse and key events. They then
 * compare the generator, the table cells and the scene items with what the edit should give. Scene
 * items exist only after LayoutNow, so tests call it before inspecting the graph. Some tests touch
 * process-wide state: the clipboard, the layout thread's memory limit, child processes found under
 * /proc, and a global count of Qt warnings.
 */
#include "mokexample_test.h"
#include "testmain.h"
#include "userdriver.h"

#include "mokrel/mokelementtable.h"
#include "mokrel/mokgeneratormodel.h"
#include "mokrel/mokgeneratorview.h"
#include "mokrel/mokgraphscene.h"
#include "mokrel/mokgraphview.h"
#include "mokrel/moklayoutthread.h"

#include "orvane/base/exception.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QGraphicsItem>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QUndoStack>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>

#include <unistd.h>

namespace {

using Idx = MokElement::Idx;

// The dynamic_cast of a reference throws std::bad_cast if the model holds a plain generator, so
// use this only with models created as "System".
const orvane::System& Sys(const MokGeneratorModel& model)
{
    return dynamic_cast<const orvane::System&>(model.Generator());
}

// A system model holding the factory example.
std::unique_ptr<MokGeneratorModel> FactoryModel()
{
    // The "System" type makes the model keep the controllable, observable and forcible flags that
    // the example sets on a1 and a2.
    auto model = std::make_unique<MokGeneratorModel>("System");
    model->InsertOrvaneObject(MokExampleFactory().Copy());
    return model;
}

// Builds a left-button mouse event and delivers it synchronously with sendEvent, so no event loop
// has to run. On release the held-buttons state is NoButton, because no button is down after it.
void Send(QWidget* target, QEvent::Type type, const QPoint& pos)
{
    // The global position comes from the target widget, so pos must be in that widget's
    // coordinates, here the viewport's.
    QMouseEvent event(type, pos, target->mapToGlobal(pos), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Clicks the view at a scene point; double clicks when asked.
void Click(MokGraphView& view, const QPointF& scenePos, bool twice = false)
{
    // mapFromScene gives viewport coordinates, which is why every event goes to viewport() and not
    // to the view itself.
    QPoint pos = view.mapFromScene(scenePos);
    Send(view.viewport(), QEvent::MouseButtonPress, pos);
    Send(view.viewport(), QEvent::MouseButtonRelease, pos);
    // Press, release, double-click, release is the sequence Qt delivers for a real double click:
    // the second press arrives as MouseButtonDblClick.
    if (twice) {
        Send(view.viewport(), QEvent::MouseButtonDblClick, pos);
        Send(view.viewport(), QEvent::MouseButtonRelease, pos);
    }
}

// The transitions whose label's box holds a point of their own curve.
int LabelsOnTheirLines(const MokGraphScene& scene, const orvane::vGenerator& gen)
{
    // Counts each transition at most once. It returns -1 if a transition's items are not exactly a
    // curve followed by its label, so a caller that expects 0 fails instead of passing by
    // accident.
    int touching = 0;
    for (auto it = gen.TransRelBegin(); it != gen.TransRelEnd(); ++it) {
        const QVector<QGraphicsItem*> items = scene.Items(MokElement::FromTrans(*it));
        auto* curve = items.size() == 2 ? dynamic_cast<QGraphicsPathItem*>(items[0]) : nullptr;
        if (!curve)
            return -1;
        // Shrinking the label's box by half a pixel on each side keeps a curve that only grazes
        // the box edge from counting as touching.
        const QRectF box = items[1]->sceneBoundingRect().adjusted(0.5, 0.5, -0.5, -0.5);
        // Samples 101 points, from 0 to 100 percent of the path; break stops after the first hit,
        // so each transition adds at most one.
        for (int i = 0; i <= 100; ++i)
            if (box.contains(curve->mapToScene(curve->path().pointAtPercent(i / 100.0)))) {
                ++touching;
                break;
            }
    }
    return touching;
}

} // namespace

// Round trip through a .gen file. The importing model keeps its own name "plant" rather than
// taking "factory" from the file.
TEST(MokGeneratorModel, ExportAndImportOfGenRoundTrip)
{
    auto model = FactoryModel();
    QString file = TestTempDir() + "/factory.gen";
    model->ExportFile(file);

    MokGeneratorModel back("System");
    back.OrvaneName("plant");
    back.ImportFile(file);
    EXPECT_TRUE(back.Generator().Equal(model->Generator()));
    EXPECT_TRUE(Sys(back).Controllable("a1"));
    EXPECT_FALSE(Sys(back).Controllable("b1"));
    EXPECT_EQ(back.OrvaneName(), "plant");

    // A plain generator reads the system's file too, without the flags.
    MokGeneratorModel plain("Generator");
    // A model of type "Generator" reads the system's file as well: it gets all 8 states and the
    // same transitions, but has no event flags.
    plain.ImportFile(file);
    EXPECT_EQ(plain.Generator().Size(), 8u);
    EXPECT_EQ(plain.Generator().TransRelSize(), model->Generator().TransRelSize());
    EXPECT_FALSE(plain.EventFlags());
    EXPECT_TRUE(back.EventFlags());
}

// Each step edits, checks the result, undoes back to an exact copy of the generator, then redoes.
// Because every step ends redone, later steps build on earlier ones.
TEST(MokGeneratorModel, EveryKindOfEditUndoesAndRedoes)
{
    auto model = FactoryModel();
    const orvane::vGenerator& gen = model->Generator();
    Idx idle = gen.StateIndex("I1_I2_E");
    Idx a1 = gen.EventIndex("a1");
    Idx full = gen.StateIndex("W1_I2_F");

    struct Step {
        const char* name;
        std::function<bool()> edit;
        std::function<bool()> done;
    };
    // "add transition" uses "extra" and "c" from the two steps before it, and "change transition"
    // targets "start", the name "rename state" gave to idle. Reordering the steps breaks these
    // lookups.
    const Step steps[] = {
        {"add state", [&] { return model->AddState("extra") != 0; }, [&] { return gen.ExistsState("extra"); }},
        {"add event", [&] { return model->AddEvent("c") != 0; }, [&] { return gen.ExistsEvent("c"); }},
        {"add transition", [&] { return !model->AddTransition("extra", "c", "7").IsNone(); },
         [&] { return gen.ExistsTransition(gen.StateIndex("extra"), gen.EventIndex("c"), 7); }},
        {"rename state", [&] { return model->RenameState(idle, "start"); },
         [&] { return model->StateText(idle) == "start"; }},
        {"rename event", [&] { return model->RenameEvent(a1, "go1"); },
         [&] {
             // A renamed event must be a new index that keeps the old one's controllable flag and
             // its transitions, while the old index is gone.
             Idx go = gen.EventIndex("go1");
             return gen.ExistsEvent(go) && !gen.ExistsEvent(a1) && Sys(*model).Controllable(go) &&
                    gen.ExistsTransition(idle, go, gen.StateIndex("W1_I2_E"));
         }},
        {"initial", [&] { return model->InitialState(full, true); }, [&] { return gen.ExistsInitState(full); }},
        {"marked", [&] { return model->MarkedState(idle, false); }, [&] { return !gen.ExistsMarkedState(idle); }},
        {"event flag", [&] { return model->EventFlag(gen.EventIndex("b2"), 2, true); },
         [&] { return Sys(*model).Forcible(gen.EventIndex("b2")); }},
        {"change transition",
         [&] {
             // Moves the b1 transition out of W1_I2_E from the full-buffer state to "start", the
             // renamed idle state.
             Idx b1 = gen.EventIndex("b1");
             return !model->ChangeTransition(MokElement::FromTrans(gen.StateIndex("W1_I2_E"), b1, full), "W1_I2_E",
                                             "b1", "start")
                         .IsNone();
         },
         [&] { return gen.ExistsTransition(gen.StateIndex("W1_I2_E"), gen.EventIndex("b1"), idle); }},
        {"delete", [&] { return model->DeleteElements({MokElement::FromState(full)}); },
         [&] { return !gen.ExistsState(full); }},
    };
    for (const Step& step : steps) {
        // The copy taken before the edit is what the undo result is compared with, using Equal.
        std::unique_ptr<orvane::Type> before(gen.Copy());
        ASSERT_TRUE(step.edit()) << step.name;
        EXPECT_TRUE(step.done()) << step.name;
        model->UndoStack()->undo();
        EXPECT_TRUE(gen.Equal(*before)) << step.name;
        EXPECT_FALSE(step.done()) << step.name;
        model->UndoStack()->redo();
        EXPECT_TRUE(step.done()) << step.name;
    }
}

// Eight refused calls, each expected to emit exactly one ErrorMessage. They are a name starting
// with a digit, a taken state name, a taken event name, a rename to a taken name, a rename to the
// keyword "end", a transition that exists already, an unknown source state, and an unknown event
// "zz". None of them may change the generator or push an undo command.
TEST(MokGeneratorModel, RefusedEditsChangeNothing)
{
    auto model = FactoryModel();
    const orvane::vGenerator& gen = model->Generator();
    std::unique_ptr<orvane::Type> before(gen.Copy());
    int errors = 0;
    QObject::connect(model.get(), &MokModel::ErrorMessage, [&] { ++errors; });
    Idx idle = gen.StateIndex("I1_I2_E");
    EXPECT_EQ(model->AddState("1bad"), 0u);
    EXPECT_EQ(model->AddState("I1_I2_F"), 0u);
    EXPECT_EQ(model->AddEvent("b1"), 0u);
    EXPECT_FALSE(model->RenameState(idle, "W1_W2_F"));
    EXPECT_FALSE(model->RenameEvent(gen.EventIndex("a1"), "end"));
    EXPECT_TRUE(model->AddTransition("I1_I2_E", "a1", "W1_I2_E").IsNone());
    EXPECT_TRUE(model->AddTransition("nowhere", "a1", "W1_I2_E").IsNone());
    EXPECT_TRUE(model->ChangeTransition(MokElement::FromTrans(idle, gen.EventIndex("a1"), gen.StateIndex("W1_I2_E")),
                                        "I1_I2_E", "zz", "W1_I2_E")
                    .IsNone());
    EXPECT_EQ(errors, 8);
    EXPECT_TRUE(gen.Equal(*before));
    EXPECT_EQ(model->UndoStack()->count(), 0);
}

// The counts follow from the example: 4 events, 8 states and 12 transitions (a1 from 4 states, b1
// from 2, a2 from 2, b2 from 4). Column 1 of the event table holds flags, which a system shows.
TEST(MokGeneratorView, TablesFollowTheModelAndEditInPlace)
{
    auto model = FactoryModel();
    std::unique_ptr<MokView> base(model->NewView());
    auto* view = qobject_cast<MokGeneratorView*>(base.get());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->EventTable()->RowCount(), 4);
    EXPECT_EQ(view->StateTable()->RowCount(), 8);
    EXPECT_EQ(view->TransTable()->RowCount(), 12);
    EXPECT_FALSE(view->EventTable()->isColumnHidden(1));

    // Renaming in the table goes through the model (queued) and comes back.
    Idx idle = model->Generator().StateIndex("I1_I2_E");
    int row = view->StateTable()->RowOf(MokElement::FromState(idle));
    // setData on the table only sends a request; processEvents delivers it to the model, and the
    // table's text comes back from the model's answer.
    view->StateTable()->model()->setData(view->StateTable()->model()->index(row, 0), "home");
    QApplication::processEvents();
    EXPECT_EQ(model->StateText(idle), "home");
    // A taken name is refused and the table shows the old name again.
    view->StateTable()->model()->setData(view->StateTable()->model()->index(row, 0), "W1_W2_F");
    QApplication::processEvents();
    EXPECT_EQ(view->StateTable()->model()->index(row, 0).data().toString(), "home");

    // Flags by their check boxes.
    view->StateTable()->model()->setData(view->StateTable()->model()->index(row, 2), Qt::Unchecked, Qt::CheckStateRole);
    QApplication::processEvents();
    EXPECT_FALSE(model->Generator().ExistsMarkedState(idle));

    // A new state opens its name's editor; a flush takes what it holds.
    view->UserAddState();
    EXPECT_EQ(view->StateTable()->RowCount(), 9);
    auto* editor = qobject_cast<QLineEdit*>(view->StateTable()->indexWidget(view->StateTable()->currentIndex()));
    ASSERT_NE(editor, nullptr);
    editor->setText("fresh");
    // FlushViews commits the text still held by an open cell editor, so the new state gets the
    // name "fresh" without a Return key.
    model->FlushViews();
    EXPECT_TRUE(model->Generator().ExistsState("fresh"));
    // Two undos bring the state table back to its eight rows.
    view->UndoAction()->trigger();
    view->UndoAction()->trigger();
    EXPECT_EQ(view->StateTable()->RowCount(), 8);
}

// Clicks on a state, on a transition's curve (twice) and on an event label must report those
// elements in that order. The double click reports only the transition.
TEST(MokGeneratorView, ClicksOnTheGraphReportStatesTransitionsAndEvents)
{
    auto model = FactoryModel();
    std::unique_ptr<MokView> base(model->NewView());
    auto* view = qobject_cast<MokGeneratorView*>(base.get());
    view->resize(1000, 600);
    view->show();
    MokGraphView& graph = *view->GraphView();
    // LayoutNow finishes the layout before returning, so the scene items looked up below exist.
    graph.LayoutNow();
    ASSERT_FALSE(graph.LayoutPending());
    QList<MokElement> clicks, doubles;
    QObject::connect(model.get(), &MokModel::MouseClick, [&](const MokElement& e) { clicks << e; });
    QObject::connect(model.get(), &MokModel::MouseDoubleClick, [&](const MokElement& e) { doubles << e; });

    const orvane::vGenerator& gen = model->Generator();
    MokElement state = MokElement::FromState(gen.StateIndex("W1_W2_F"));
    MokElement trans = MokElement::FromTrans(gen.StateIndex("I1_I2_E"), gen.EventIndex("a1"), gen.StateIndex("W1_I2_E"));
    MokElement event = MokElement::FromEvent(gen.EventIndex("a1"));
    MokGraphScene* scene = graph.Scene();
    QGraphicsItem* stateItem = scene->Item(state);
    QGraphicsItem* transItem = scene->Item(trans);
    QGraphicsItem* labelItem = scene->Item(event);
    ASSERT_TRUE(stateItem && transItem && labelItem);

    Click(graph, stateItem->scenePos());
    auto* curve = dynamic_cast<QGraphicsPathItem*>(transItem);
    ASSERT_NE(curve, nullptr);
    // A point of the curve clear of labels and circles.
    QPointF onCurve;
    // Walks the curve from 5 to 95 percent in steps of 0.05 and keeps the first point where every
    // item hit is the curve itself or an item with no element. This keeps the click from being
    // taken by a state circle or a label that lies over the curve.
    for (qreal t = 0.05; t < 1 && onCurve.isNull(); t += 0.05) {
        QPointF p = curve->mapToScene(curve->path().pointAtPercent(t));
        const QList<QGraphicsItem*> hit = scene->items(p);
        if (std::all_of(hit.begin(), hit.end(), [&](QGraphicsItem* i) {
                return i == curve || MokGraphScene::ElementOf(i).IsNone();
            }))
            onCurve = p;
    }
    ASSERT_FALSE(onCurve.isNull());
    Click(graph, onCurve, true);
    Click(graph, labelItem->sceneBoundingRect().center());
    EXPECT_EQ(clicks, QList<MokElement>({state, trans, event}));
    EXPECT_EQ(doubles, QList<MokElement>({trans}));
}

// Highlites set through the model must show on the graph items and the table rows, survive a
// relayout, and go away one by one or all at once.
TEST(MokGeneratorView, HighlitesShowAndClear)
{
    auto model = FactoryModel();
    std::unique_ptr<MokView> base(model->NewView());
    auto* view = qobject_cast<MokGeneratorView*>(base.get());
    view->show();
    view->GraphView()->LayoutNow();
    const orvane::vGenerator& gen = model->Generator();
    MokElement state = MokElement::FromState(gen.StateIndex("I1_I2_E"));
    MokElement trans = MokElement::FromTrans(gen.StateIndex("I1_I2_E"), gen.EventIndex("a1"), gen.StateIndex("W1_I2_E"));
    MokElement event = MokElement::FromEvent(gen.EventIndex("b2"));
    MokGraphScene* scene = view->GraphView()->Scene();

    model->Highlite(state);
    model->Highlite(trans);
    model->Highlite(event);
    EXPECT_TRUE(MokGraphScene::Highlited(scene->Item(state)));
    EXPECT_TRUE(MokGraphScene::Highlited(scene->Item(trans)));
    EXPECT_TRUE(MokGraphScene::Highlited(scene->Item(event)));
    int row = view->StateTable()->RowOf(state);
    EXPECT_TRUE(view->StateTable()->model()->index(row, 0).data(Qt::BackgroundRole).isValid());

    // Highlites survive a relayout.
    model->AddState("more");
    view->GraphView()->LayoutNow();
    EXPECT_TRUE(MokGraphScene::Highlited(view->GraphView()->Scene()->Item(state)));

    model->Highlite(trans, false);
    EXPECT_FALSE(MokGraphScene::Highlited(scene->Item(trans)));
    model->HighliteClear();
    EXPECT_FALSE(MokGraphScene::Highlited(scene->Item(state)));
    EXPECT_FALSE(MokGraphScene::Highlited(scene->Item(event)));
    EXPECT_FALSE(view->StateTable()->model()->index(row, 0).data(Qt::BackgroundRole).isValid());
}

// What an editor shows: every cell of its tables (text, check box, highlite) and every
// item of its laid-out graph (element, label, place).
QStringList Shown(MokGeneratorView& view)
{
    // Each table row becomes one line: the element's Str, then for every cell its text, its check
    // state and whether a background is set.
    QStringList shown;
    for (MokElementTable* table : {view.EventTable(), view.StateTable(), view.TransTable()}) {
        const QAbstractItemModel* items = table->model();
        for (int r = 0; r < items->rowCount(); ++r) {
            QString line = table->Element(r).Str();
            for (int c = 0; c < items->columnCount(); ++c) {
                const QModelIndex index = items->index(r, c);
                line += QStringLiteral("|%1,%2,%3")
                            .arg(index.data().toString(), index.data(Qt::CheckStateRole).toString())
                            .arg(index.data(Qt::BackgroundRole).isValid());
            }
            shown << line;
        }
    }
    // The scene is laid out first so item positions are final. Positions are rounded, and the list
    // is sorted because the order of scene items is not fixed.
    view.GraphView()->LayoutNow();
    QStringList graph;
    for (const QGraphicsItem* item : view.GraphView()->Scene()->items()) {
        const auto* text = dynamic_cast<const QGraphicsSimpleTextItem*>(item);
        graph << QStringLiteral("%1 %2 %3 %4 %5")
                     .arg(MokGraphScene::ElementOf(item).Str(), text ? text->text() : QString())
                     .arg(qRound(item->scenePos().x()))
                     .arg(qRound(item->scenePos().y()))
                     .arg(MokGraphScene::Highlited(item));
    }
    graph.sort();
    return shown + graph;
}

// An editor that follows a sequence of edits shows what a new editor of the result shows.
TEST(MokGeneratorView, EditsShowWhatANewEditorShows)
{
    // After each edit, the running editor must show exactly what a new editor of the same
    // generator and highlites shows. This checks that incremental updates of tables and graph lose
    // nothing.
    auto model = FactoryModel();
    std::unique_ptr<MokView> base(model->NewView());
    auto& view = static_cast<MokGeneratorView&>(*base);
    view.show();
    const orvane::vGenerator& gen = model->Generator();
    auto state = [&gen](const char* name) { return gen.StateIndex(name); };
    auto event = [&gen](const char* name) { return gen.EventIndex(name); };
    // Edits run in order and depend on each other. "change a target" looks up "home" from the
    // earlier rename, and the two undos and the redo act on whatever the previous edits pushed.
    const std::pair<const char*, std::function<void()>> edits[] = {
        {"add a state", [&] { model->AddState("extra"); }},
        {"add an event", [&] { model->AddEvent("c"); }},
        {"add a transition", [&] { model->AddTransition("extra", "c", "I1_I2_E"); }},
        {"rename a state", [&] { model->RenameState(state("I1_I2_E"), "home"); }},
        {"take a name away", [&] { model->RenameState(state("W1_W2_F"), ""); }},
        {"rename an event", [&] { model->RenameEvent(event("a1"), "start1"); }},
        {"change a target", [&] {
             // Moves the transition added above, extra --c--> home, so that it points to W1_I2_E.
             model->ChangeTransition(MokElement::FromTrans(state("extra"), event("c"), state("home")), "extra", "c",
                                     "W1_I2_E");
         }},
        {"mark a state", [&] { model->MarkedState(state("extra"), true); }},
        {"make a state initial", [&] { model->InitialState(state("I1_W2_F"), true); }},
        {"flag an event", [&] { model->EventFlag(event("b2"), 0, true); }},
        {"highlite", [&] {
             model->Highlite(MokElement::FromState(state("extra")));
             model->Highlite(MokElement::FromEvent(event("b1")));
         }},
        {"delete a state with its transitions", [&] { model->DeleteElements({MokElement::FromState(state("I1_W2_E"))}); }},
        {"delete an event", [&] { model->DeleteElements({MokElement::FromEvent(event("a2"))}); }},
        {"paste states", [&] { model->PasteRows(MokElement::EState, {{"extra"}, {"more"}}); }},
        {"undo", [&] { model->UndoStack()->undo(); }},
        {"undo again", [&] { model->UndoStack()->undo(); }},
        {"redo", [&] { model->UndoStack()->redo(); }},
        {"clear the highlites", [&] { model->HighliteClear(); }},
        {"delete everything", [&] {
             QList<MokElement> all;
             for (auto it = gen.StatesBegin(); it != gen.StatesEnd(); ++it)
                 all << MokElement::FromState(*it);
             model->DeleteElements(all);
         }},
    };
    // processEvents delivers the queued view updates before the comparison. Without it the running
    // editor could lag one edit behind.
    for (const auto& edit : edits) {
        SCOPED_TRACE(edit.first);
        edit.second();
        QApplication::processEvents();
        // The fresh model gets a copy of the generator and the same highlites, so only the way the
        // two editors reached this state differs.
        MokGeneratorModel fresh("System");
        fresh.InsertOrvaneObject(gen.Copy());
        for (const MokElement& elem : model->Highlites())
            fresh.Highlite(elem);
        std::unique_ptr<MokView> other(fresh.NewView());
        other->show();
        EXPECT_EQ(Shown(view), Shown(static_cast<MokGeneratorView&>(*other)));
    }
}

// Renaming to a name of the same letters keeps the drawing: no layout is pending and the same
// scene item is reused. Marking a state makes a layout pending.
TEST(MokGraphView, RelaysOutOnlyWhenTheStructureChanges)
{
    auto model = FactoryModel();
    MokGraphView view;
    view.show();
    view.Graph(model->Graph());
    view.LayoutNow();
    Idx idle = model->Generator().StateIndex("I1_I2_E");
    QGraphicsItem* before = view.Scene()->Item(MokElement::FromState(idle));

    // The same letters in another order: the circle keeps its size.
    model->RenameState(idle, "E1_I2_I");
    view.Graph(model->Graph());
    EXPECT_FALSE(view.LayoutPending());
    EXPECT_EQ(view.Scene()->Item(MokElement::FromState(idle)), before);

    model->MarkedState(model->Generator().StateIndex("W1_W2_F"), true);
    view.Graph(model->Graph());
    EXPECT_TRUE(view.LayoutPending());
}

// A 500-state ring is above the unasked limit, so DrawGraph asks for it explicitly before
// LayoutNow. Then every state and transition needs an item, every state its own integer position,
// and no label may sit on its own curve.
TEST(MokGraphView, LargeGeneratorLaysOutAndRendersOffscreen)
{
    MokGeneratorModel model("Generator");
    model.InsertOrvaneObject(MokRingGenerator(500).Copy());
    MokGraphView view;
    view.resize(800, 600);
    view.show();
    view.Graph(model.Graph());
    // Too large to lay out unasked.
    view.DrawGraph();
    view.LayoutNow();
    MokGraphScene* scene = view.Scene();
    const orvane::vGenerator& gen = model.Generator();
    for (auto it = gen.StatesBegin(); it != gen.StatesEnd(); ++it)
        ASSERT_NE(scene->Item(MokElement::FromState(*it)), nullptr);
    for (auto it = gen.TransRelBegin(); it != gen.TransRelEnd(); ++it)
        ASSERT_NE(scene->Item(MokElement::FromTrans(*it)), nullptr);
    // No two states on one spot.
    QSet<QPair<int, int>> spots;
    for (auto it = gen.StatesBegin(); it != gen.StatesEnd(); ++it) {
        QPointF p = scene->Item(MokElement::FromState(*it))->scenePos();
        spots.insert({int(p.x()), int(p.y())});
    }
    // Positions are truncated to int before insertion, so 500 distinct entries means no two states
    // share a pixel.
    EXPECT_EQ(spots.size(), 500);
    EXPECT_EQ(LabelsOnTheirLines(*scene, gen), 0);

    // Renders a 1200x900 slice of the scene at scale 1, starting from the scene's top-left corner.
    // It samples every third pixel in both directions and needs more than 1000 non-white ones, so
    // the render is not blank.
    QImage image(1200, 900, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The drawing at its natural size, from its left end.
    scene->render(&painter, image.rect(), QRectF(scene->sceneRect().topLeft(), QSizeF(image.size())));
    painter.end();
    int ink = 0;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            ink += image.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_GT(ink, 1000);
    QImage shown = view.grab().toImage();
    EXPECT_FALSE(shown.isNull());
}

// The editor in a shown, active window, as a user meets it.
class ShownGeneratorView : public ::testing::Test {
protected:
    // An ASSERT failing in SetUp ends the test before its body runs. The window must be active,
    // because the keyboard shortcuts tested below reach only an active window.
    void SetUp() override
    {
        model = FactoryModel();
        view.reset(qobject_cast<MokGeneratorView*>(model->NewView()));
        ASSERT_NE(view, nullptr);
        // Collects every error message so tests can check how many there are and what they say.
        QObject::connect(model.get(), &MokModel::ErrorMessage, [this](const QString& text) { errors << text; });
        view->show();
        QApplication::setActiveWindow(view.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    }

    // Makes the row of the state current and selected, with the focus on its table.
    void SelectState(const char* name)
    {
        // The tables sit in a tab widget, so the state tab is made current and focused before keys
        // are sent. ClearAndSelect with Rows leaves only this one whole row selected.
        MokElementTable* table = view->StateTable();
        view->Tables()->setCurrentWidget(table);
        table->setFocus();
        const int row = table->RowOf(MokElement::FromState(model->Generator().StateIndex(name)));
        table->selectionModel()->setCurrentIndex(table->model()->index(row, 0),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    std::unique_ptr<MokGeneratorModel> model;
    std::unique_ptr<MokGeneratorView> view;
    QStringList errors;
};

// Delete and Ctrl+Z act on the selected state row. Copy puts the plain name on the clipboard;
// paste into the same table makes the new state "I1_I2_E_1", which is why the table has nine rows.
TEST_F(ShownGeneratorView, ShortcutsDeleteUndoCopyAndPasteRows)
{
    const orvane::vGenerator& gen = model->Generator();
    SelectState("W1_W2_F");
    QTest::keyClick(view->StateTable(), Qt::Key_Delete);
    EXPECT_FALSE(gen.ExistsState("W1_W2_F"));
    QTest::keyClick(view->StateTable(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(gen.ExistsState("W1_W2_F"));

    SelectState("I1_I2_E");
    QTest::keyClick(view->StateTable(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "I1_I2_E");
    QTest::keyClick(view->StateTable(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(gen.ExistsState("I1_I2_E_1"));
    EXPECT_EQ(view->StateTable()->RowCount(), 9);
    // Cut takes the row away and keeps its text; a transition pastes as its three parts.
    SelectState("I1_I2_E_1");
    QTest::keyClick(view->StateTable(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_FALSE(gen.ExistsState("I1_I2_E_1"));
    // Tab-separated text pastes into the transition table as source, event and target.
    QApplication::clipboard()->setText("W1_W2_F\ta1\tI1_I2_E");
    view->Tables()->setCurrentWidget(view->TransTable());
    view->TransTable()->setFocus();
    QTest::keyClick(view->TransTable(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(gen.ExistsTransition(gen.StateIndex("W1_W2_F"), gen.EventIndex("a1"), gen.StateIndex("I1_I2_E")));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    // Pasting the same transition again is refused, with the reason.
    QTest::keyClick(view->TransTable(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains("exists already in factory")) << errors.first().toStdString();
}

// Global because the handler passed to qInstallMessageHandler is a captureless lambda converted to
// a function pointer, so it cannot capture a local counter.
int gQtWarnings = 0;

// With the focus on the graph, Copy and Paste must neither warn, nor change the clipboard, nor add
// rows.
TEST_F(ShownGeneratorView, CopyWithTheFocusOnTheGraphDoesNothing)
{
    view->GraphView()->setFocus();
    QApplication::clipboard()->setText("before");
    gQtWarnings = 0;
    // Counts only QtWarningMsg messages. The previous handler is put back before the expectations,
    // so a failing test does not leave this one installed for later tests.
    QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext&, const QString&) { gQtWarnings += type == QtWarningMsg; });
    view->CopyAction()->trigger();
    view->PasteAction()->trigger();
    qInstallMessageHandler(previous);
    EXPECT_EQ(gQtWarnings, 0);
    EXPECT_EQ(QApplication::clipboard()->text(), "before");
    EXPECT_EQ(view->StateTable()->RowCount(), 8);
}

TEST_F(ShownGeneratorView, RefusedNamesAndTargetsSayWhy)
{
    // A target typed as an unknown state.
    const orvane::vGenerator& gen = model->Generator();
    // Column 2 of the transition table is the target. The row edit reaches the model only on
    // submit, and the queued answer only after processEvents.
    const MokElement trans = MokElement::FromTrans(*gen.TransRelBegin());
    QAbstractItemModel* items = view->TransTable()->model();
    items->setData(items->index(view->TransTable()->RowOf(trans), 2), "Idel");
    items->submit();
    QApplication::processEvents();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.takeFirst(), "no state \"Idel\" in factory");

    // A space typed into a name, and a keyword left in it.
    SelectState("I1_I2_E");
    MokElementTable* table = view->StateTable();
    table->edit(table->currentIndex());
    auto* editor = qobject_cast<QLineEdit*>(table->indexWidget(table->currentIndex()));
    ASSERT_NE(editor, nullptr);
    // A space typed into the cell editor is reported at once, before any commit.
    QTest::keyClick(editor, Qt::Key_Space);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.takeFirst().contains("letters, digits"));
    // "end" passes the character check but is refused on commit as no valid name, and the state
    // keeps its old name.
    editor->setText("end");
    table->CommitEditor();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().startsWith("\"end\" is no valid name"));
    EXPECT_TRUE(gen.ExistsState("I1_I2_E"));
}

TEST(MokGraphView, UncontrollableEventsAreDashedAndLabelsClearOfTheLines)
{
    auto model = FactoryModel();
    std::unique_ptr<MokView> base(model->NewView());
    auto* view = qobject_cast<MokGeneratorView*>(base.get());
    view->show();
    MokGraphView& graph = *view->GraphView();
    graph.LayoutNow();
    const orvane::vGenerator& gen = model->Generator();
    // Collects the dashed flag of every transition of the event, in transition order. a1 is
    // controllable, so its 4 lines are solid; b1 is not, so its 2 lines are dashed.
    auto dashed = [&](const char* event) {
        QList<bool> styles;
        for (auto it = gen.TransRelBegin(); it != gen.TransRelEnd(); ++it)
            if (it->Ev == gen.EventIndex(event))
                styles << MokGraphScene::Dashed(graph.Scene()->Item(MokElement::FromTrans(*it)));
        return styles;
    };
    EXPECT_EQ(dashed("a1"), QList<bool>({false, false, false, false}));
    EXPECT_EQ(dashed("b1"), QList<bool>({true, true}));
    EXPECT_EQ(LabelsOnTheirLines(*graph.Scene(), gen), 0);

    // A flag changes the line, not the layout.
    model->EventFlag(gen.EventIndex("b1"), 0, true);
    EXPECT_FALSE(graph.LayoutPending());
    EXPECT_EQ(dashed("b1"), QList<bool>({false, false}));
}

// Edits in two editors while their layouts run: each shows its previous drawing until the
// newest layout is ready, and no layout fails (Graphviz refuses any thread but its own).
TEST(MokGraphView, EditsWhileLayoutsRunKeepThePreviousDrawing)
{
    // Two editors of 120-state rings take 30 alternating edits while their layouts run in the
    // background. Errors from either graph view are collected.
    QStringList errors;
    std::vector<std::unique_ptr<MokGeneratorModel>> models;
    std::vector<std::unique_ptr<MokView>> views;
    for (int i = 0; i < 2; ++i) {
        models.push_back(std::make_unique<MokGeneratorModel>("Generator"));
        models.back()->InsertOrvaneObject(MokRingGenerator(120).Copy());
        views.emplace_back(models.back()->NewView());
        views.back()->show();
        MokGraphView* graph = qobject_cast<MokGeneratorView*>(views.back().get())->GraphView();
        QObject::connect(graph, &MokGraphView::ErrorMessage, [&](const QString& text) { errors << text; });
        graph->LayoutNow();
    }
    const MokElement first = MokElement::FromState(models[0]->Generator().StateIndex("q0"));
    for (int edit = 0; edit < 30; ++edit) {
        MokGeneratorModel& model = *models[edit % 2];
        // FreeStateName gives a name no state has, so AddState never fails here. The new state
        // gets a "next" transition back to q0, which changes the structure and starts a new
        // layout.
        const Idx x = model.AddState(model.FreeStateName());
        model.AddTransition(model.StateText(x), "next", "q0");
        QApplication::processEvents();
        auto* view = qobject_cast<MokGeneratorView*>(views[0].get());
        // Editor 0 must keep showing its previous drawing, with q0 in it, while a newer layout of
        // its graph is still running.
        ASSERT_NE(view->GraphView()->Scene()->Item(first), nullptr);
    }
    for (int i = 0; i < 2; ++i) {
        MokGraphView* graph = qobject_cast<MokGeneratorView*>(views[i].get())->GraphView();
        // After the edits, LayoutNow waits for the newest layout of each editor, and all its
        // states and transitions must have items.
        graph->LayoutNow();
        EXPECT_FALSE(graph->LayoutPending());
        const orvane::vGenerator& gen = models[i]->Generator();
        for (auto it = gen.StatesBegin(); it != gen.StatesEnd(); ++it)
            ASSERT_NE(graph->Scene()->Item(MokElement::FromState(*it)), nullptr);
        for (auto it = gen.TransRelBegin(); it != gen.TransRelEnd(); ++it)
            ASSERT_NE(graph->Scene()->Item(MokElement::FromTrans(*it)), nullptr);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST(MokGraphView, TooLargeAGraphIsDrawnOnRequest)
{
    MokGeneratorModel model("Generator");
    // One state above msAutoStates: LayoutNow lays nothing out and leaves the scene empty until
    // the draw button is clicked, which also hides the button.
    model.InsertOrvaneObject(MokRingGenerator(MokGraphView::msAutoStates + 1).Copy());
    MokGraphView view;
    view.resize(800, 600);
    view.show();
    view.Graph(model.Graph());
    view.LayoutNow();
    EXPECT_TRUE(view.LayoutPending());
    EXPECT_TRUE(view.Scene()->items().isEmpty());
    ASSERT_TRUE(view.DrawButton()->isVisible());
    QTest::mouseClick(view.DrawButton(), Qt::LeftButton);
    EXPECT_FALSE(view.DrawButton()->isVisible());
    view.LayoutNow();
    EXPECT_FALSE(view.LayoutPending());
    EXPECT_NE(view.Scene()->Item(MokElement::FromState(model.Generator().StateIndex("q1000"))), nullptr);
}

// A generator of 1000 states and 3000 transitions to random targets, as an imported
// composition has them: Graphviz takes minutes and gigabytes for it.
orvane::Generator DenseGenerator(int states, int perState)
{
    // Event a always goes to the next state, forming a ring; events b and c go to targets from a
    // linear congruential sequence. The fixed seed 7 makes the graph the same on every run.
    orvane::Generator gen;
    const std::string events[] = {"a", "b", "c"};
    for (const std::string& ev : events)
        gen.InsEvent(ev);
    std::vector<orvane::Idx> x;
    for (int i = 0; i < states; ++i)
        x.push_back(gen.InsState("q" + std::to_string(i)));
    quint32 seed = 7;
    for (int i = 0; i < states; ++i)
        for (int k = 0; k < perState; ++k) {
            seed = seed * 1103515245 + 12345;
            // The low 8 bits of the seed are dropped before taking the target modulo the number of
            // states. Each state uses a different event for each k, so no two transitions collide
            // and 1000 states with 3 per state give exactly 3000.
            gen.SetTransition(x[i], gen.EventIndex(events[k]), x[k == 0 ? (i + 1) % states : (seed >> 8) % states]);
        }
    gen.SetInitState(x[0]);
    return gen;
}

// Such a graph waits for the user's request; a layout that runs says so, and "Stop" ends
// it at once, after which the graph waits again and the next layout is not held up.
TEST(MokGraphView, ALargeLayoutWaitsForTheUserAndStops)
{
    // The first argument is the number of states and the second the number of transitions: 36 and
    // 80 lay out by themselves, 1000 and 3000 do not.
    EXPECT_TRUE(MokGraphView::LaysOutUnasked(36, 80));
    EXPECT_FALSE(MokGraphView::LaysOutUnasked(1000, 3000));
    MokGeneratorModel model("Generator");
    model.InsertOrvaneObject(DenseGenerator(1000, 3).Copy());
    ASSERT_EQ(model.Generator().TransRelSize(), 3000u);
    std::unique_ptr<MokView> base(model.NewView());
    MokGraphView* view = qobject_cast<MokGeneratorView*>(base.get())->GraphView();
    base->resize(1000, 700);
    base->show();
    // processEvents after the window is exposed lets the view decide about the first layout before
    // the buttons are checked.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(base.get()));
    QApplication::processEvents();
    EXPECT_TRUE(view->LayoutPending());
    ASSERT_TRUE(view->DrawButton()->isVisible());
    EXPECT_FALSE(view->StopButton()->isVisible());

    QTest::mouseClick(view->DrawButton(), Qt::LeftButton);
    // Stop shows only while a layout runs. Clicking it must hide it at once, bring back Draw, keep
    // the layout pending and leave the scene empty.
    ASSERT_TRUE(UserDriver::WaitFor([view] { return view->StopButton()->isVisible(); }));
    EXPECT_FALSE(view->DrawButton()->isVisible());
    QTest::mouseClick(view->StopButton(), Qt::LeftButton);
    EXPECT_FALSE(view->StopButton()->isVisible());
    EXPECT_TRUE(view->DrawButton()->isVisible());
    EXPECT_TRUE(view->LayoutPending());
    EXPECT_TRUE(view->Scene()->items().isEmpty());
    // An edit lays nothing out: the graph waits for "Draw Graph" again.
    model.AddState(model.FreeStateName());
    QApplication::processEvents();
    EXPECT_TRUE(view->DrawButton()->isVisible());

    // The layout program is free for the next graph at once.
    auto small = FactoryModel();
    MokGraphView other;
    other.show();
    other.Graph(small->Graph());
    QElapsedTimer timer;
    timer.start();
    other.LayoutNow();
    EXPECT_FALSE(other.LayoutPending());
    EXPECT_LT(timer.elapsed(), UserDriver::Bound(20000));
}

// A drawing that fits only at a scale too small to read opens at a readable one, from
// its start, and scrolls.
TEST(MokGraphView, ADrawingOpensAtAReadableScale)
{
    // A 36-state ring in a 600x400 view opens at msReadableScale or larger and needs horizontal
    // scrolling. The initial state q0 must be inside the viewport.
    MokGeneratorModel model("Generator");
    model.InsertOrvaneObject(MokRingGenerator(36).Copy());
    MokGraphView view;
    view.resize(600, 400);
    view.show();
    view.Graph(model.Graph());
    view.LayoutNow();
    EXPECT_GE(view.transform().m11(), MokGraphView::msReadableScale);
    EXPECT_GT(view.horizontalScrollBar()->maximum(), 0);
    // The initial state, where dot starts the drawing, shows.
    QGraphicsItem* initial = view.Scene()->Item(MokElement::FromState(model.Generator().StateIndex("q0")));
    ASSERT_NE(initial, nullptr);
    EXPECT_TRUE(view.viewport()->rect().contains(view.mapFromScene(initial->sceneBoundingRect().center())));
    // The user's "Zoom Fit" shows the whole of it.
    view.ZoomFit();
    EXPECT_LT(view.transform().m11(), MokGraphView::msReadableScale);
}

// A chain's drawing opens at its initial state, also when dot ranks it far inside.
TEST(MokGraphView, ADrawingOpensAtItsInitialState)
{
    // A 100-state chain with s30 initial: the view must open with s30 wholly visible and s0
    // outside. The failure message prints where each state ended up, the viewport size and the
    // scene's Start.
    orvane::Generator chain;
    chain.InsEvent("a");
    for (int i = 0; i < 100; ++i)
        chain.InsState("s" + std::to_string(i));
    for (int i = 0; i + 1 < 100; ++i)
        chain.SetTransition("s" + std::to_string(i), "a", "s" + std::to_string(i + 1));
    chain.SetInitState("s30");
    MokGeneratorModel model("Generator");
    model.InsertOrvaneObject(chain.Copy());
    MokGraphView view;
    view.resize(600, 400);
    view.show();
    view.Graph(model.Graph());
    view.LayoutNow();
    ASSERT_GE(view.transform().m11(), MokGraphView::msReadableScale);
    for (const char* name : {"s30", "s0"}) {
        QGraphicsItem* state = view.Scene()->Item(MokElement::FromState(model.Generator().StateIndex(name)));
        ASSERT_NE(state, nullptr);
        const QRect at = view.mapFromScene(state->sceneBoundingRect()).boundingRect();
        EXPECT_EQ(view.viewport()->rect().contains(at), std::string(name) == "s30")
            << name << " at " << at.x() << "," << at.y() << " in " << view.viewport()->width() << "x"
            << view.viewport()->height() << ", start " << view.Scene()->Start().x() << "," << view.Scene()->Start().y();
    }
}

namespace {

// The layout programs this process started.
QList<int> LayoutPrograms()
{
    // Scans the numeric entries of /proc; toInt gives 0 for names such as "self", which are
    // skipped. The stat line is "pid (comm) state ppid ...". The command may hold spaces or
    // parentheses, so the text is split only after the last ')', and the +2 skips ") ".
    QList<int> found;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        QFile stat("/proc/" + entry + "/stat");
        if (!entry.toInt() || !stat.open(QIODevice::ReadOnly))
            continue;
        // pid (comm) state ppid ...
        const QString text = QString::fromLatin1(stat.readAll());
        const QStringList after = text.mid(text.lastIndexOf(')') + 2).split(' ');
        // Matches processes named mokgraphviz whose parent id, the second field after the command,
        // is this test process.
        if (text.contains("(mokgraphviz)") && after.value(1).toInt() == getpid())
            found << entry.toInt();
    }
    return found;
}

// Returns the text of the first visible label, or an empty string when no label is shown.
QString NoticeText(const MokGraphView* view)
{
    for (QLabel* label : view->findChildren<QLabel*>())
        if (label->isVisible())
            return label->text();
    return QString();
}

} // namespace

// A layout program that ends without a drawing, out of memory or killed, leaves the reason
// in the graph pane and in the window's status line, with "Draw Graph", which tries again.
TEST(MokGraphView, ALayoutThatEndsWithoutADrawingSaysWhyAndTriesAgain)
{
    struct Case {
        const char* name;
        int states;
        QString reason;
    };
    // Two ways a layout program ends without a drawing. 150 states under a 1 MB limit run out of
    // memory, and that graph lays out unasked. 1000 dense states need "Draw Graph", and their
    // program is then killed with SIGKILL.
    const Case cases[] = {{"out of memory", 150, "memory"}, {"killed", 1000, "signal 9 (Killed)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        // Under the address or thread sanitizer the out-of-memory case is skipped.
        if (c.states < 1000)
            continue;
#endif
        MokGeneratorModel model("Generator");
        model.InsertOrvaneObject(DenseGenerator(c.states, c.states < 1000 ? 1 : 3).Copy());
        QStringList errors;
        QObject::connect(&model, &MokModel::ErrorMessage, [&errors](const QString& text) { errors << text; });
        // The limit belongs to the MokLayoutThread singleton and must be set before the view
        // starts its layout. It is set back to msMemoryLimitMB below, before the retry, because
        // later tests share the same instance.
        MokLayoutThread::Instance().MemoryLimit(c.states < 1000 ? 1 : MokLayoutThread::msMemoryLimitMB);
        std::unique_ptr<MokView> base(model.NewView());
        MokGraphView* view = qobject_cast<MokGeneratorView*>(base.get())->GraphView();
        base->resize(1000, 700);
        base->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(base.get()));
        if (!MokGraphView::LaysOutUnasked(c.states, model.Generator().TransRelSize())) {
            ASSERT_TRUE(UserDriver::WaitFor([view] { return view->DrawButton()->isVisible(); }));
            QTest::mouseClick(view->DrawButton(), Qt::LeftButton);
            ASSERT_TRUE(UserDriver::WaitFor([view] { return view->StopButton()->isVisible(); }));
            // Waits until the layout program exists as a child process, so the kill has something
            // to hit.
            ASSERT_TRUE(UserDriver::WaitFor([] { return !LayoutPrograms().isEmpty(); }));
            for (int pid : LayoutPrograms())
                kill(pid, SIGKILL);
        }
        // The Draw button coming back means the failure was handled; the wait allows up to 60000
        // ms. On timeout the visible notice is printed.
        ASSERT_TRUE(UserDriver::WaitFor([view] { return view->DrawButton()->isVisible(); }, 60000))
            << qPrintable(NoticeText(view));
        const QString text = NoticeText(view);
        EXPECT_TRUE(text.contains("were not drawn")) << qPrintable(text);
        EXPECT_TRUE(text.contains("The layout program ended abnormally: ")) << qPrintable(text);
        EXPECT_TRUE(text.contains(c.reason)) << qPrintable(text);
        EXPECT_FALSE(view->StopButton()->isVisible());
        EXPECT_TRUE(view->LayoutPending());
        ASSERT_EQ(errors.size(), 1);
        // The model emits exactly one error message, and the notice in the graph pane ends with
        // that same text.
        EXPECT_TRUE(text.endsWith(errors.first()));
        // It waits for the user: an edit tries nothing.
        model.AddState(model.FreeStateName());
        QApplication::processEvents();
        EXPECT_TRUE(view->DrawButton()->isVisible());

        // "Draw Graph" tries again, in a new layout program.
        MokLayoutThread::Instance().MemoryLimit(MokLayoutThread::msMemoryLimitMB);
        // With the normal memory limit back, the retry starts a new layout program. The small
        // graph then lays out fully, and the large one is stopped so it does not keep running into
        // later tests.
        QTest::mouseClick(view->DrawButton(), Qt::LeftButton);
        ASSERT_TRUE(UserDriver::WaitFor([view] { return !view->DrawButton()->isVisible(); }));
        if (c.states < 1000) {
            view->LayoutNow();
            EXPECT_FALSE(view->LayoutPending());
            EXPECT_NE(view->Scene()->Item(MokElement::FromState(model.Generator().StateIndex("q1"))), nullptr);
        } else {
            ASSERT_TRUE(UserDriver::WaitFor([view] { return view->StopButton()->isVisible(); }));
            QTest::mouseClick(view->StopButton(), Qt::LeftButton);
        }
    }
}

// A new view's size hint is at least 900 by 600.
TEST(MokGeneratorView, AsksForRoomToWorkIn)
{
    MokGeneratorView view;
    EXPECT_GE(view.sizeHint().width(), 900);
    EXPECT_GE(view.sizeHint().height(), 600);
}
