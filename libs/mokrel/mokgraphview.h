#pragma once

#include "mokgraphlayout.h"

#include <QGraphicsView>
#include <QSet>

class QAction;
class QTimer;
class MokGraphScene;

// The view of a generator's graph. It lays the graph out again only when its structure
// changes (states, their flags and sizes, transitions), and then only once the view is
// shown and the changes of one moment are over; a change of names alone relabels the
// drawing. Zooms by its actions and by the wheel with Ctrl held.
class MokGraphView : public QGraphicsView {
    Q_OBJECT
public:
    explicit MokGraphView(QWidget* parent = nullptr);

    MokGraphScene* Scene() const { return mpScene; }
    const QList<QAction*>& ZoomActions() const { return mZoomActions; }

    void Graph(const MokGraph& graph);
    void Highlite(const QSet<MokElement>& elements);
    // Lays out a pending structure change at once.
    void LayoutNow();
    bool LayoutPending() const { return mLayoutPending; }

public slots:
    void ZoomIn();
    void ZoomOut();
    void ZoomFit();

signals:
    void ErrorMessage(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    static bool SameStructure(const MokGraph& a, const MokGraph& b);
    void ScheduleLayout();

    MokGraphScene* mpScene;
    QTimer* mpLayoutTimer;
    MokGraph mGraph;
    QSet<MokElement> mHighlites;
    bool mLayoutPending = false;
    bool mFitPending = true;
    // The drawing follows the view's size until the user zooms.
    bool mAutoFit = true;
    QList<QAction*> mZoomActions;
};
