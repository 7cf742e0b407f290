#pragma once

#include "workspace/wspitem.h"

#include "orvane/sets/nameset.h"
#include "orvane/sim/deviceexecutor.h"

#include <QList>
#include <QMap>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <vector>

class QGraphicsScene;
class SimSample;
class SimState;
class SimWidget;

// The execution trace as a chart: the workspace item "Trace" that the simulator panel
// feeds after every change of its executor. Each logged step becomes part of a column
// (SimSample); samples whose event the user restricted merge into the open column, and
// restricted components get no row. Recording is off until a main view attaches; while
// off the chart holds only the current step. A change of the restrictions draws the chart
// anew from the steps the executor still logs.
//
// The chart keeps at most as many steps as the executor logs: older columns are dropped
// from the front as new ones come, so that a long run does not grow it without bound.
// The chart stays narrower than a view can scroll through: when it would grow wider at
// the current scale, the scale is lowered to fit, with a message in the status bar.
// Appending copied samples (AppendSamples) reads nothing of the executor but its
// components and alphabet, which a run does not change, so a background run may feed
// the copies its snapshot took.
class SimTrace : public WspItem {
    Q_OBJECT

public:
    using TraceSample = orvane::LoggingExecutor::TraceSample;

    explicit SimTrace(SimWidget* simulator);

    QWidget* NewMainWidget() override;
    QWidget* NewSateliteWidget() override;

    void Scale(double scale);
    double Scale() const { return mScale; }
    int TickInterval() const { return mTickInterval; }
    QGraphicsScene* Scene() const { return mpScene; }
    const orvane::DeviceExecutor& Executor() const;
    QStringList EventNames() const;
    QStringList ComponentNames() const;

    void AppendSample(const TraceSample& sample);
    void Update();
    void AppendSamples(const std::vector<TraceSample>& samples);
    void Revert();
    void UpdateFilter();
    // Draws the chart anew under the current restrictions: from the executor's log while
    // recording, else the current step alone.
    void Rebuild();

    void RestrictEvent(const QString& name, bool restrict);
    void RestrictComponent(const QString& name, bool restrict);
    bool EventRestricted(const QString& name) const { return mRestrictedEvents.contains(name); }
    bool ComponentRestricted(const QString& name) const { return mRestrictedComponents.contains(name); }
    const QSet<QString>& RestrictedEvents() const { return mRestrictedEvents; }
    const QSet<QString>& RestrictedComponents() const { return mRestrictedComponents; }

    const QList<SimSample*>& Samples() const { return mSamples; }
    SimSample* LastSample() const { return mSamples.isEmpty() ? nullptr : mSamples.last(); }
    SimSample* SampleAtStep(int step) const;
    int StepBegin() const;
    int StepEnd() const;
    orvane::tpTime::Type TimeBegin() const;
    orvane::tpTime::Type TimeEnd() const;
    int StepAtTime(orvane::tpTime::Type time) const;
    double PositionAtStep(int step) const;
    // The column that stands at a scene x (the first one left of the chart), or null.
    SimSample* SampleAtPosition(double x) const;
    // Per shown row, the state box that covers a scene x (null where there is none).
    QVector<const SimState*> StatesAtPosition(double x) const;
    QRectF SceneRect() const;

    // What the columns read.
    const orvane::EventSet& ShownEvents() const { return mShownEvents; }
    const QList<int>& ShownComponents() const { return mShownComponents; }
    // The half width of the event's label; an unknown event is entered with 0.
    double LabelHalfWidth(orvane::Idx event);

public slots:
    void Reset();
    void Clear();
    void TraceEnable(bool on);
    void TraceEnable() { TraceEnable(true); }
    bool TraceEnabled() const { return mEnabled; }

signals:
    void RequestScrollEnd();
    void RequestScrollTime(orvane::tpTime::Type time);
    void RequestScrollStep(int step);
    void NotifyClear();
    void TextMessage(const QString& message, int time);

private:
    void UpdateSceneRect();
    int FirstLoggedStep() const;
    // Appends the executor's logged samples from the step on up to the current one.
    void AppendLogged(int from);
    // Drops the columns in front that lie beyond what the executor logs.
    void DropOldest();

    SimWidget* mpSimWidget;
    QGraphicsScene* mpScene;
    double mScale = 10.0;
    int mTickInterval = 1;
    QList<SimSample*> mSamples;
    QMap<orvane::tpTime::Type, int> mStepAtTime;
    QSet<QString> mRestrictedEvents;
    QSet<QString> mRestrictedComponents;
    orvane::EventSet mShownEvents;
    QList<int> mShownComponents;
    bool mEnabled = false;
    QMap<orvane::Idx, double> mLabelHalfWidths;
    // The executor's log length, taken at every clear.
    int mCapacity = 1000;
};
