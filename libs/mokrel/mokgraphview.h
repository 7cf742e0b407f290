#pragma once

#include "mokgraphlayout.h"

#include <QGraphicsView>
#include <QSet>

#include <functional>

class QAction;
class QLabel;
class QPushButton;
class QTimer;
class MokGraphScene;

// The view of a generator's graph. It lays the graph out again only when its structure
// changes (states, their flags and sizes, transitions), and then only once the view is
// shown and the changes of one moment are over; a change of names alone relabels the
// drawing. Layouts run in MokLayoutThread: the previous drawing stays until the new one
// is ready. Only a graph that lays out in a few seconds is laid out unasked; a larger one
// waits for the user's "Draw Graph". A layout that takes a moment says so, with "Stop",
// which leaves the graph to the user's request; one that ends without a drawing says why,
// with "Draw Graph" to try again. A drawing opens at a scale where its labels can be read,
// at its initial state where it does not fit. Zooms by its actions and by the wheel with
// Ctrl held.
class MokGraphView : public QGraphicsView {
    Q_OBJECT
public:
    explicit MokGraphView(QWidget* parent = nullptr);
    ~MokGraphView() override;

    // Graphviz lays a graph of up to 200 transitions out in a few seconds, whatever its
    // shape; the composition of two rings of 196 states and 392 transitions, or 150 states
    // with 300 transitions to random targets, take it longer than 20 seconds on a loaded
    // machine, 1000 states and 3000 transitions many minutes (bench/gui/mok_layout_limit).
    static constexpr int msAutoStates = 1000;
    static constexpr int msAutoTransitions = 200;
    static bool LaysOutUnasked(int states, int transitions);
    // The smallest scale a drawing opens at: its labels stay readable.
    static constexpr qreal msReadableScale = 0.8;

    MokGraphScene* Scene() const { return mpScene; }
    const QList<QAction*>& ZoomActions() const { return mZoomActions; }

    void Graph(const MokGraph& graph);
    // The same for a graph of the given size that source makes when the view needs it: at
    // once while the drawing is current (to relabel it or to see that its structure
    // changed), else not before its layout starts, so that edits of a graph waiting for
    // its layout or too large to draw do not build it each time.
    void Graph(const std::function<MokGraph()>& source, int states, int transitions);
    void Highlite(const QSet<MokElement>& elements);
    // Waits for the layout of a pending structure change and draws it.
    void LayoutNow();
    bool LayoutPending() const { return mLayoutPending; }
    QPushButton* DrawButton() const { return mpDrawButton; }
    QPushButton* StopButton() const { return mpStopButton; }
    // The user's zoom (scale and centre), invalid while the drawing fits the view.
    QVariant Zoom() const;
    void Zoom(const QVariant& zoom);

public slots:
    // Draws a graph of any size.
    void DrawGraph();
    // Stops a running layout; the graph then waits for "Draw Graph".
    void StopLayout();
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
    bool Drawable() const;
    void ScheduleLayout();
    void StartLayout();
    void Draw(const MokGraphLayout& layout, const QString& error);
    // Shows the text over the pane, with the button (none for null).
    void Notice(const QString& text, QPushButton* button);
    void ShowRunning();
    // Fits the drawing into the view, down to the readable scale unless the user asked for
    // the whole of it.
    void Fit();
    void PlaceNotice();

    MokGraphScene* mpScene;
    QTimer* mpLayoutTimer;
    QWidget* mpNotice;
    QLabel* mpNoticeText;
    QPushButton* mpDrawButton;
    QPushButton* mpStopButton;
    // Tells that a layout runs once it takes a moment.
    QTimer* mpRunningTimer;
    MokGraph mGraph;
    // Makes the current graph where mGraph is older; else empty.
    std::function<MokGraph()> mSource;
    int mStates = 0;
    int mTransitions = 0;
    QSet<MokElement> mHighlites;
    bool mLayoutPending = false;
    // The layout thread has the current graph.
    bool mRequested = false;
    // Counts the structures, so that only a layout of the current one is drawn.
    int mSerial = 0;
    bool mDrawLarge = false;
    // The user stopped a layout: the graph waits for "Draw Graph".
    bool mStopped = false;
    // Why the last layout gave no drawing; the graph waits for "Draw Graph" then too.
    QString mFailure;
    // The user asked to see the whole drawing.
    bool mFitAll = false;
    // Where a taken-over zoom centres the next drawing.
    QPointF mCenter;
    bool mFitPending = true;
    // The drawing follows the view's size until the user zooms.
    bool mAutoFit = true;
    QList<QAction*> mZoomActions;
};
