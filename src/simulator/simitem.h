#pragma once

#include "orvane/containers/baseset.h"
#include "orvane/sets/tptime.h"

#include <QBrush>
#include <QGraphicsItem>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <QString>
#include <QVector>

// The chart items of the execution trace. Each keeps a list of painter paths, each with
// its own pen and brush, that UpdatePaths() rebuilds when the item is painted; the column
// that owns the item sets its numbers and asks for the geometry with UpdateGeometry()
// beforehand, so that the scene knows the item's extent without drawing it.
class SimItem : public QGraphicsItem {
public:
    explicit SimItem(QGraphicsItem* parent = nullptr);

    virtual void UpdateGeometry();
    virtual void UpdatePaths() {}
    virtual void Update();

    QRectF boundingRect() const override { return mBoundingRect; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    int type() const override { return UserType + 1; }

    QString mText;
    double mHalfWidth = 0;
    orvane::tpTime::Type mStartTime = 0;
    double mScale = 1.0;
    double mWidth = 0;
    double mLeft = 0;
    double mRight = 0;
    bool mFlag = false;
    QRectF mCoreRect{-2, -2, 2, 2};
    QRectF mExtentRect{-2, -2, 2, 2};
    QRectF mBoundingRect{-2, -2, 2, 2};
    QVector<QPainterPath> mPaths;
    QVector<QBrush> mBrushes;
    QVector<QPen> mPens;

protected:
    void ClearPaths();
    void AddPath(const QPainterPath& path, const QPen& pen, const QBrush& brush);
};

// An event label: the name in an elongated hexagon, with lines along the event row to
// mLeft and mRight.
class SimEvent : public SimItem {
public:
    explicit SimEvent(QGraphicsItem* parent = nullptr);

    // The label's rectangle for mText, also kept as the core rectangle.
    QRectF LabelRect();
    void UpdateGeometry() override;
    void UpdatePaths() override;
    int type() const override { return UserType + 2; }
};

// A component's state: the name in a box that is open to the right while the state lasts
// (mFlag false) and closed once it has ended.
class SimState : public SimItem {
public:
    explicit SimState(QGraphicsItem* parent = nullptr);

    void UpdateGeometry() override;
    void UpdatePaths() override;
    int type() const override { return UserType + 3; }
    // The name as the box shows it.
    QString ShownText() const;

    orvane::Idx mState = 0;
};

// The time row of a column: an axis with ticks at multiples of the tick interval, a
// duration bar (mFlag: the column has a duration) and the duration, start time, end time
// and step labels.
class SimDuration : public SimItem {
public:
    explicit SimDuration(QGraphicsItem* parent = nullptr);

    void UpdateGeometry() override;
    void UpdatePaths() override;
    int type() const override { return UserType + 4; }

    int mTickInterval = 1;
    double mLabelLimit = 100000.0;
    int mStep = -1;
};
