/*
 * Turns a MokGraph and its MokGraphLayout into graphics items and maps each MokElement to the
 * items that draw it. Build makes one StateItem per node, one TransItem per entry arrow and per
 * edge, and one text label per edge, and tags the items through item data with their element and a
 * highlight flag. Highlite, Item, ElementOf and the mouse handlers all work from that tag and from
 * mItems, so they only see what the last Build made. Relabel changes text and dash style in place,
 * relying on the items being kept in the order of the graph's nodes and edges.
 */
#include "mokgraphscene.h"

#include "mokstyle.h"

#include <QGraphicsPathItem>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSimpleTextItem>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QtMath>

namespace {

// Keys of QGraphicsItem::data: the element an item stands for, and whether it is drawn
// highlighted.
enum { ElementKey = 0, HighliteKey = 1 };

QColor HighliteColor()
{
    return MokStyle::Color(6);
}

bool IsHighlited(const QGraphicsItem* item)
{
    // An item never marked has no value under the key, which reads as false.
    return item->data(HighliteKey).toBool();
}

class StateItem : public QGraphicsItem {
public:
    StateItem(const MokGraph::Node& node, qreal radius) : mNode(node), mRadius(radius) {}

    QRectF boundingRect() const override
    {
        // One point of margin around the circle takes in half of the 1.2 pen width.
        return QRectF(-mRadius - 1, -mRadius - 1, 2 * mRadius + 2, 2 * mRadius + 2);
    }
    QPainterPath shape() const override
    {
        QPainterPath path;
        path.addEllipse(QPointF(), mRadius, mRadius);
        return path;
    }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) override
    {
        painter->setPen(QPen(Qt::black, 1.2));
        painter->setBrush(IsHighlited(this) ? HighliteColor() : QColor(Qt::white));
        painter->drawEllipse(QPointF(), mRadius, mRadius);
        // The label box shrinks to the inner ring when there is one: a marked state of radius 20
        // leaves a 32 by 32 box for its text.
        qreal inner = mRadius;
        if (mNode.mMarked) {
            inner = mRadius - MokGraphLayout::msMarkedGap;
            painter->setBrush(Qt::NoBrush);
            painter->drawEllipse(QPointF(), inner, inner);
        }
        // Labels are unreadable when zoomed far out; leave them out there.
        if (option->levelOfDetailFromTransform(painter->worldTransform()) < 0.3)
            return;
        painter->drawText(QRectF(-inner, -inner, 2 * inner, 2 * inner), Qt::AlignCenter, mNode.mLabel);
    }
    void Relabel(const QString& label)
    {
        mNode.mLabel = label;
        update();
    }

private:
    MokGraph::Node mNode;
    qreal mRadius;
};

class TransItem : public QGraphicsPathItem {
public:
    TransItem(const MokGraphLayout::EdgeGeometry& geometry) : mArrow(geometry.mArrow)
    {
        // The curve alone is the drawn path; only the hit shape joins the arrow head to it.
        QPainterPath path = geometry.mPath;
        path.addPolygon(mArrow);
        setPath(geometry.mPath);
        QPainterPathStroker stroker;
        // A 6-point stroke makes the curve clickable up to 3 points on either side of the line.
        stroker.setWidth(6);
        mShape = stroker.createStroke(path);
        mShape.addPolygon(mArrow);
        mBounds = mShape.boundingRect();
    }
    QRectF boundingRect() const override { return mBounds; }
    QPainterPath shape() const override { return mShape; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        QColor color = IsHighlited(this) ? HighliteColor().darker(140) : QColor(Qt::black);
        QPen pen(color, IsHighlited(this) ? 2.5 : 1.0);
        if (mDashed)
            pen.setDashPattern({5, 3});
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(path());
        // The head gets a solid pen of the same width, so a dashed curve still ends in a whole
        // arrow.
        painter->setPen(QPen(color, pen.widthF()));
        painter->setBrush(color);
        painter->drawPolygon(mArrow);
    }
    // Uncontrollable events are drawn dashed, as usual in supervisory control.
    void Dashed(bool on)
    {
        if (mDashed == on)
            return;
        mDashed = on;
        update();
    }
    bool IsDashed() const { return mDashed; }

private:
    bool mDashed = false;
    QPolygonF mArrow;
    QPainterPath mShape;
    QRectF mBounds;
};

// Whether the curve runs through box, looked at in steps of about a point along it.
bool Crosses(const QPainterPath& path, const QRectF& box)
{
    // At least 40 samples for a short curve; a 300-point curve gets 300 steps, checked at 301
    // points.
    const int steps = qMax(40, int(path.length()));
    for (int i = 0; i <= steps; ++i)
        if (box.contains(path.pointAtPercent(qreal(i) / steps)))
            return true;
    return false;
}

QPointF Unit(const QPointF& v)
{
    const qreal length = qSqrt(QPointF::dotProduct(v, v));
    // A zero vector gives straight up (scene y runs downwards), so a label centred on the curve
    // moves above it.
    return length > 0 ? v / length : QPointF(0, -1);
}

// Puts the label beside its curve, clear of the line. Graphviz measures labels with fonts
// of its own, so a label it placed may still touch the line: it moves away from the
// nearest point of the curve until it is clear.
void PlaceLabel(QGraphicsSimpleTextItem* label, const MokGraphLayout::EdgeGeometry& geometry)
{
    const QRectF box = label->boundingRect();
    QPointF center = geometry.mLabelCenter;
    const QPointF side = geometry.mLabelSide;
    if (!side.isNull()) {
        // Moves out by half the box's extent along the side plus 2 points: for side (0,-1) and a
        // 30 by 12 label that is 6 + 2 = 8 points up, leaving 2 points between the label's lower
        // edge and the curve.
        center += side * (qAbs(side.x()) * box.width() / 2 + qAbs(side.y()) * box.height() / 2 + 2);
    } else if (!geometry.mPath.isEmpty()) {
        // The nearest of 41 samples along the curve sets the direction to move away in.
        QPointF nearest = geometry.mPath.pointAtPercent(0);
        for (int i = 1; i <= 40; ++i) {
            const QPointF p = geometry.mPath.pointAtPercent(i / 40.0);
            if (QLineF(p, center).length() < QLineF(nearest, center).length())
                nearest = p;
        }
        const QPointF away = Unit(center - nearest) * 2;
        // Steps of 2 points, at most 30, so a label moves at most 60 points; the box, in item
        // coordinates, is shifted to sit centred on each candidate centre.
        for (int step = 0; step < 30 && Crosses(geometry.mPath, box.translated(center - box.center())); ++step)
            center += away;
    }
    label->setPos(center - box.center());
}

void Mark(QGraphicsItem* item, bool on)
{
    // Only a change repaints, so Highlite can pass over every item cheaply.
    if (IsHighlited(item) == on)
        return;
    item->setData(HighliteKey, on);
    // Labels show the highlight by bold, coloured text rather than by a brush.
    if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item)) {
        QFont font = text->font();
        font.setBold(on);
        text->setFont(font);
        text->setBrush(on ? HighliteColor().darker(160) : QColor(Qt::black));
    }
    item->update();
}

} // namespace

MokGraphScene::MokGraphScene(QObject* parent) : QGraphicsScene(parent) {}

void MokGraphScene::Build(const MokGraph& graph, const MokGraphLayout& layout)
{
    clear();
    mStates.clear();
    mTransitions.clear();
    mLabels.clear();
    mItems.clear();
    mStart = QRectF();
    // Files the item under elem; an element can gather several items, and Item returns the one
    // filed first.
    auto record = [this](QGraphicsItem* item, const MokElement& elem) {
        item->setData(ElementKey, QVariant::fromValue(elem));
        mItems[elem] << item;
    };
    QFont labelFont = font();
    labelFont.setPointSizeF(9);
    // layout.mNodes[i] and layout.mEdges[i] must belong to graph.mNodes[i] and graph.mEdges[i]:
    // the layout is indexed as the graph.
    for (int i = 0; i < graph.mNodes.size(); ++i) {
        const MokGraph::Node& node = graph.mNodes[i];
        auto* item = new StateItem(node, layout.mNodes[i].mRadius);
        item->setPos(layout.mNodes[i].mCenter);
        // Circles lie above curves (z 0), so curve ends under a state are hidden; labels at z 2
        // lie above both.
        item->setZValue(1);
        addItem(item);
        record(item, MokElement::FromState(node.mState));
        mStates << item;
        if (node.mInitial && mStart.isNull())
            mStart = item->sceneBoundingRect();
    }
    // The entries come in the order of the initial nodes: the first is the start's.
    for (int i = 0; i < layout.mEntries.size(); ++i) {
        // Entry arrows carry no element, so clicks on them fall through and no highlight reaches
        // them.
        auto* item = new TransItem(layout.mEntries[i]);
        addItem(item);
        if (i == 0)
            mStart = mStart.united(item->sceneBoundingRect());
    }
    for (int i = 0; i < graph.mEdges.size(); ++i) {
        const MokGraph::Edge& edge = graph.mEdges[i];
        const MokGraphLayout::EdgeGeometry& geometry = layout.mEdges[i];
        MokElement trans =
            MokElement::FromTrans(graph.mNodes[edge.mFrom].mState, edge.mEvent, graph.mNodes[edge.mTo].mState);
        auto* item = new TransItem(geometry);
        item->Dashed(edge.mUncontrollable);
        addItem(item);
        record(item, trans);
        mTransitions << item;
        auto* label = new QGraphicsSimpleTextItem(edge.mLabel);
        label->setFont(labelFont);
        PlaceLabel(label, geometry);
        label->setZValue(2);
        addItem(label);
        // The label is tagged with its event, so a click on it reports the event, but it is also
        // filed under the transition after the curve, so Items(trans) gives curve and label and
        // Item(trans) the curve.
        record(label, MokElement::FromEvent(edge.mEvent));
        mItems[trans] << label;
        mLabels << label;
    }
    // Ten points of margin on each side; an empty layout gives a 20 by 20 rectangle around the
    // origin.
    setSceneRect(layout.mBounds.adjusted(-10, -10, 10, 10));
}

void MokGraphScene::Relabel(const MokGraph& graph)
{
    // Both counts bound the loops, so nodes or edges beyond what was drawn are left out.
    for (int i = 0; i < graph.mNodes.size() && i < mStates.size(); ++i)
        static_cast<StateItem*>(mStates[i])->Relabel(graph.mNodes[i].mLabel);
    for (int i = 0; i < graph.mEdges.size() && i < mLabels.size(); ++i) {
        // Keeps the label centred where it was: from "a", 6 points wide, to "abc", 18 points wide,
        // its position moves 6 points left.
        QPointF center = mLabels[i]->pos() + mLabels[i]->boundingRect().center();
        mLabels[i]->setText(graph.mEdges[i].mLabel);
        mLabels[i]->setPos(center - mLabels[i]->boundingRect().center());
        static_cast<TransItem*>(mTransitions[i])->Dashed(graph.mEdges[i].mUncontrollable);
    }
}

bool MokGraphScene::Dashed(const QGraphicsItem* item)
{
    auto* trans = dynamic_cast<const TransItem*>(item);
    return trans && trans->IsDashed();
}

void MokGraphScene::Highlite(const QSet<MokElement>& elements)
{
    QSet<QGraphicsItem*> on;
    for (const MokElement& elem : elements)
        for (QGraphicsItem* item : mItems.value(elem))
            on.insert(item);
    // Every recorded item is visited, so items of elements no longer in the set are switched off.
    for (const QVector<QGraphicsItem*>& items : qAsConst(mItems))
        for (QGraphicsItem* item : items)
            Mark(item, on.contains(item));
}

QGraphicsItem* MokGraphScene::Item(const MokElement& elem) const
{
    const QVector<QGraphicsItem*> items = mItems.value(elem);
    return items.isEmpty() ? nullptr : items.first();
}

MokElement MokGraphScene::ElementOf(const QGraphicsItem* item)
{
    // An item without a tag, such as an entry arrow, and a null item give a default MokElement.
    return item ? item->data(ElementKey).value<MokElement>() : MokElement();
}

bool MokGraphScene::Highlited(const QGraphicsItem* item)
{
    return item && IsHighlited(item);
}

MokElement MokGraphScene::ElementAt(const QPointF& pos) const
{
    // Topmost first: a label (z 2) wins over a state (z 1), which wins over a curve; items without
    // an element are passed over.
    for (QGraphicsItem* item : items(pos, Qt::IntersectsItemShape, Qt::DescendingOrder)) {
        MokElement elem = ElementOf(item);
        if (!elem.IsNone())
            return elem;
    }
    return MokElement();
}

void MokGraphScene::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsScene::mousePressEvent(event);
    MokElement elem = ElementAt(event->scenePos());
    // Only a left press on an item with an element reports; other buttons and empty space do
    // nothing.
    if (event->button() == Qt::LeftButton && !elem.IsNone())
        emit MouseClick(elem);
}

void MokGraphScene::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    // Not the base: it would take the second press as another click.
    MokElement elem = ElementAt(event->scenePos());
    if (event->button() == Qt::LeftButton && !elem.IsNone())
        emit MouseDoubleClick(elem);
}
