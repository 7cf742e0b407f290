/*
 * Paints the trace's shown component names level with their rows in the view beside it, and names
 * the row under the mouse in a tool tip. Every paint and lookup maps a row's scene height through
 * the view and the window into this widget, so the names follow scrolling and zoom. Refresh fixes
 * the width from the longest name and runs on construction, on each attach and whenever the trace
 * clears.
 */
#include "simtracerowheader.h"

#include "simtrace.h"

#include <QGraphicsView>
#include <QHelpEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {
const int kMargin = 6;
const int kMaxWidth = 200;
} // namespace

SimTraceRowHeader::SimTraceRowHeader(QGraphicsView* view, QWidget* parent) : QWidget(parent), mpView(view)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    // A vertical scroll moves every row, and a changed range can move them too, so either
    // repaints.
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    connect(view->verticalScrollBar(), &QScrollBar::rangeChanged, this, qOverload<>(&QWidget::update));
    Refresh();
}

void SimTraceRowHeader::Trace(SimTrace* trace)
{
    // Every connection from the old trace to this header is cut, so a detached trace no longer
    // refreshes it.
    if (mpTrace)
        disconnect(mpTrace, nullptr, this, nullptr);
    mpTrace = trace;
    if (trace) {
        connect(trace, &SimTrace::NotifyClear, this, &SimTraceRowHeader::Refresh);
        // A request to follow the end repaints the names together with the view's scroll.
        connect(trace, &SimTrace::RequestScrollEnd, this, qOverload<>(&QWidget::update));
    }
    Refresh();
}

QVector<SimTraceRowHeader::Row> SimTraceRowHeader::Rows() const
{
    QVector<Row> rows;
    if (!mpTrace)
        return rows;
    const QStringList names = mpTrace->ComponentNames();
    const QList<int>& shown = mpTrace->ShownComponents();
    for (int r = 0; r < shown.size(); ++r)
        rows.append({shown.at(r) < names.size() ? names.at(shown.at(r)) : QString(), 35.0 * (r + 1)});
    return rows;
}

void SimTraceRowHeader::Refresh()
{
    int width = 0;
    // One pixel beyond the advance, so that a name that fits is not elided by rounding.
    for (const Row& row : Rows())
        width = std::max(width, fontMetrics().horizontalAdvance(row.mName) + 1);
    // No rows, or only empty names, give width 0, which hides the header. Otherwise the longest
    // name plus 6 pixels each side, at most 200: a 150 pixel name gives 163, a 250 pixel one is
    // held at 200 and elided.
    setFixedWidth(width == 0 ? 0 : std::min(kMaxWidth, width + 2 * kMargin));
    update();
}

int SimTraceRowHeader::WidgetY(double sceneY) const
{
    const QPoint inViewport = mpView->mapFromScene(QPointF(0, sceneY));
    // The viewport lies in another parent, so its point passes through the window's coordinates
    // into this widget's.
    return mapFrom(window(), mpView->viewport()->mapTo(window(), inViewport)).y();
}

int SimTraceRowHeader::RowAt(int y) const
{
    const QVector<Row> rows = Rows();
    // Half a row gap in pixels: at vertical scale 2 a row claims heights within 34 pixels of its
    // centre. The first row in reach wins.
    const double half = 17 * mpView->transform().m22();
    for (int r = 0; r < rows.size(); ++r)
        if (std::abs(y - WidgetY(rows.at(r).mY)) <= half)
            return r;
    return -1;
}

bool SimTraceRowHeader::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int row = RowAt(help->pos().y());
        if (row >= 0)
            QToolTip::showText(help->globalPos(), Rows().at(row).mName, this);
        else
            QToolTip::hideText();
        // Every tool tip event is handled here; outside any row the tip is hidden.
        return true;
    }
    return QWidget::event(event);
}

void SimTraceRowHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int top = mapFrom(window(), mpView->viewport()->mapTo(window(), QPoint(0, 0))).y();
    // The clip is the viewport's height, so names of rows scrolled out of the chart show neither
    // above nor below it.
    const QRect clip(0, top, width(), mpView->viewport()->height());
    painter.setClipRect(clip);
    const int textWidth = width() - 2 * kMargin;
    for (const Row& row : Rows()) {
        const QString text = fontMetrics().elidedText(row.mName, Qt::ElideRight, textWidth);
        const int y = WidgetY(row.mY);
        // Each name fills a 34 pixel band centred on its row, right aligned next to the chart.
        painter.drawText(QRect(kMargin, y - 17, textWidth, 34), Qt::AlignRight | Qt::AlignVCenter, text);
    }
}
