#pragma once

#include "mokelement.h"
#include "mokgraphlayout.h"

#include <QGraphicsScene>
#include <QHash>
#include <QSet>

class QGraphicsItem;
class QGraphicsSimpleTextItem;

// The drawing of a laid-out generator: states as circles (a double circle when marked,
// an entry arrow when initial), transitions as curves with an arrow head and the event
// name as label, dashed for an uncontrollable event. A click or double click on a state
// or on a curve reports its element; on a label it reports the label's event. Highlighted
// elements are drawn in the palette's "enabled" colour; an event highlights every label of
// it.
class MokGraphScene : public QGraphicsScene {
    Q_OBJECT
public:
    explicit MokGraphScene(QObject* parent = nullptr);

    // Draws graph anew, at the places layout gives.
    void Build(const MokGraph& graph, const MokGraphLayout& layout);
    // Takes the labels and line styles of graph, whose structure equals the drawn one's.
    void Relabel(const MokGraph& graph);
    void Highlite(const QSet<MokElement>& elements);

    // The item that stands for the element (for a transition its curve, for an event its
    // first label), or null.
    QGraphicsItem* Item(const MokElement& elem) const;
    // All items of the element: for a transition its curve and its label.
    QVector<QGraphicsItem*> Items(const MokElement& elem) const { return mItems.value(elem); }
    static MokElement ElementOf(const QGraphicsItem* item);
    static bool Highlited(const QGraphicsItem* item);
    // Whether the item is a transition drawn dashed (of an uncontrollable event).
    static bool Dashed(const QGraphicsItem* item);
    // Where the drawing starts: its first initial state with its entry arrow; null when no
    // state is initial.
    QRectF Start() const { return mStart; }

signals:
    void MouseClick(const MokElement& elem);
    void MouseDoubleClick(const MokElement& elem);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

private:
    MokElement ElementAt(const QPointF& pos) const;

    QVector<QGraphicsItem*> mStates;
    QVector<QGraphicsItem*> mTransitions;
    QVector<QGraphicsSimpleTextItem*> mLabels;
    QHash<MokElement, QVector<QGraphicsItem*>> mItems;
    QRectF mStart;
};
