#pragma once

#include "mokelement.h"

#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QVector>

class QDataStream;

// A drawing of a generator, reduced to what the layout needs: states as nodes, one edge a
// transition, the event name as the edge's label.
struct MokGraph {
    struct Node {
        MokElement::Idx mState = 0;
        QString mLabel;
        bool mInitial = false;
        bool mMarked = false;
    };
    struct Edge {
        int mFrom = 0; // node positions in mNodes
        int mTo = 0;
        MokElement::Idx mEvent = 0;
        QString mLabel;
        bool mUncontrollable = false;
    };
    QVector<Node> mNodes;
    QVector<Edge> mEdges;
};

// The geometry of a graph as Graphviz's "dot" lays it out from left to right, in scene
// coordinates (points, y downwards). Initial states get an entry arrow from an invisible
// node, so that the arrow finds room as any other edge.
struct MokGraphLayout {
    struct NodeGeometry {
        QPointF mCenter;
        qreal mRadius = 0;
    };
    struct EdgeGeometry {
        QPainterPath mPath;
        QPolygonF mArrow;
        QPointF mLabelCenter;
        // Where the label is not placed by Graphviz: the side of the curve it moves to,
        // clear of the line (a unit vector), else null.
        QPointF mLabelSide;
    };
    QRectF mBounds;
    QVector<NodeGeometry> mNodes;
    QVector<EdgeGeometry> mEdges;
    // One for every initial node, in the order of mNodes.
    QVector<EdgeGeometry> mEntries;

    // Radius of a node: room for the label inside the circle, and for the second ring of a
    // marked state.
    static qreal NodeRadius(const MokGraph::Node& node);
    static constexpr qreal msMarkedGap = 4;
    // Up to this many transitions Graphviz places the labels.
    static constexpr int msDotLabelLimit = 150;
};

// A graph with its node radii goes to the layout program, its layout comes back, as bytes.
QDataStream& operator<<(QDataStream& stream, const MokGraph& graph);
QDataStream& operator>>(QDataStream& stream, MokGraph& graph);
QDataStream& operator<<(QDataStream& stream, const MokGraphLayout& layout);
QDataStream& operator>>(QDataStream& stream, MokGraphLayout& layout);
