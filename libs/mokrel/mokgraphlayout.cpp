/*
 * Sizes graph nodes for drawing and streams graphs and their layouts through QDataStream. The
 * streaming operators for nodes, edges and their geometries are file-local helpers that the public
 * MokGraph and MokGraphLayout operators reach through the QVector streaming of their fields. Each
 * reading operator takes the fields in the same order as its writing operator.
 */
#include "mokgraphlayout.h"

#include <QDataStream>
#include <QFontMetricsF>
#include <QGuiApplication>

qreal MokGraphLayout::NodeRadius(const MokGraph::Node& node)
{
    // Measured once, with the application font at the first call; later font changes do not alter
    // the radius.
    static const QFontMetricsF metrics(QGuiApplication::font());
    // At least 15, otherwise half the label's width plus 6: a label 40 wide gives 26, and a marked
    // node adds the gap for its second ring.
    qreal radius = qMax(15.0, metrics.horizontalAdvance(node.mLabel) / 2 + 6);
    return node.mMarked ? radius + msMarkedGap : radius;
}

// Global, where the streaming of QVector finds them by the types' namespace.
static QDataStream& operator<<(QDataStream& stream, const MokGraph::Node& node)
{
    // Reading must follow this field order exactly, or every later field of the stream is misread.
    return stream << node.mState << node.mLabel << node.mInitial << node.mMarked;
}

static QDataStream& operator>>(QDataStream& stream, MokGraph::Node& node)
{
    return stream >> node.mState >> node.mLabel >> node.mInitial >> node.mMarked;
}

static QDataStream& operator<<(QDataStream& stream, const MokGraph::Edge& edge)
{
    return stream << edge.mFrom << edge.mTo << edge.mEvent << edge.mLabel << edge.mUncontrollable;
}

static QDataStream& operator>>(QDataStream& stream, MokGraph::Edge& edge)
{
    return stream >> edge.mFrom >> edge.mTo >> edge.mEvent >> edge.mLabel >> edge.mUncontrollable;
}

static QDataStream& operator<<(QDataStream& stream, const MokGraphLayout::NodeGeometry& node)
{
    return stream << node.mCenter << node.mRadius;
}

static QDataStream& operator>>(QDataStream& stream, MokGraphLayout::NodeGeometry& node)
{
    return stream >> node.mCenter >> node.mRadius;
}

static QDataStream& operator<<(QDataStream& stream, const MokGraphLayout::EdgeGeometry& edge)
{
    return stream << edge.mPath << edge.mArrow << edge.mLabelCenter << edge.mLabelSide;
}

static QDataStream& operator>>(QDataStream& stream, MokGraphLayout::EdgeGeometry& edge)
{
    return stream >> edge.mPath >> edge.mArrow >> edge.mLabelCenter >> edge.mLabelSide;
}

QDataStream& operator<<(QDataStream& stream, const MokGraph& graph)
{
    return stream << graph.mNodes << graph.mEdges;
}

QDataStream& operator>>(QDataStream& stream, MokGraph& graph)
{
    return stream >> graph.mNodes >> graph.mEdges;
}

QDataStream& operator<<(QDataStream& stream, const MokGraphLayout& layout)
{
    // Bounds first, then nodes, edges and entries, matching the order the reading operator below
    // expects.
    return stream << layout.mBounds << layout.mNodes << layout.mEdges << layout.mEntries;
}

QDataStream& operator>>(QDataStream& stream, MokGraphLayout& layout)
{
    return stream >> layout.mBounds >> layout.mNodes >> layout.mEdges >> layout.mEntries;
}
