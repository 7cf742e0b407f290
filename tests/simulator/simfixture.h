/*
 * Sets up a simulator panel on two committed two-state cycle generators, added to a variable pool
 * before the pool is handed to the panel. Sample copies the executor's current trace sample and
 * overwrites its step, time, duration and event. Execute lets time pass before firing an event.
 */
#pragma once

#include "simulator/simwidget.h"

#include "../workspace/variablefixture.h"

#include <QApplication>
#include <QFont>

// A simulator on two components: M cycles Idle -go-> Busy -done-> Idle, N cycles
// A -x-> B -y-> A. Texts are measured in one fixed font.
class SimTest : public VariableTest {
protected:
    using TraceSample = orvane::LoggingExecutor::TraceSample;

    void SetUp() override
    {
        VariableTest::SetUp();
        // The fixed font keeps measured text widths the same from machine to machine.
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        AddCycle("M", {"Idle", "Busy"}, {"go", "done"});
        AddCycle("N", {"A", "B"}, {"x", "y"});
        // Attached after both cycles are committed, so the panel starts with both components.
        mSim.VariablePool(&mPool);
    }

    void AddCycle(const QString& name, const std::array<std::string, 2>& states, const std::array<std::string, 2>& events)
    {
        auto* generator = new orvane::vGenerator;
        generator->Name(name.toStdString());
        const orvane::Idx x1 = generator->InsInitState(states[0]);
        const orvane::Idx x2 = generator->InsState(states[1]);
        generator->SetTransition(x1, generator->InsEvent(events[0]), x2);
        generator->SetTransition(x2, generator->InsEvent(events[1]), x1);
        // Inserting at Size() appends the new variable at the end of the pool.
        WspVariable* variable = mPool.At(mPool.InsertType(mPool.Size(), "Generator"));
        variable->Name(name);
        variable->OrvaneObject(generator);
        variable->Commit();
    }

    // The qualification selects the ParallelExecutor base's Alphabet for the index lookup.
    orvane::Idx Event(const std::string& name) { return mSim.Executor().ParallelExecutor::Alphabet().Index(name); }

    // A sample of both components in their initial states.
    TraceSample Sample(int step, orvane::tpTime::Type time, orvane::tpTime::Type duration, const std::string& event = {})
    {
        TraceSample sample = *mSim.Executor().TraceCurrent();
        sample.Step = step;
        sample.Time = time;
        sample.Duration = duration;
        // An empty name gives event index 0 instead of a lookup.
        sample.Event = event.empty() ? 0 : Event(event);
        return sample;
    }

    void Execute(const std::string& event, orvane::tpTime::Type delay = 0)
    {
        // A delay of zero or less skips the time step, and the event fires at the current time.
        if (delay > 0)
            mSim.ExecuteTime(delay, true);
        mSim.ExecuteEvent(event, true);
    }

    WspVariablePool mPool;
    SimWidget mSim;
};
