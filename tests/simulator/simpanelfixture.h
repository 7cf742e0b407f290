#pragma once

#include "simulator/simwidget.h"

#include "../workspace/variablefixture.h"

#include <QAction>

#include <string>

// A cycle first -ev1-> second -ev2-> first; without an initial state when initial is false.
inline orvane::vGenerator* NewCycle(const std::string& name, const std::string& ev1, const std::string& ev2, bool initial = true)
{
    auto* generator = new orvane::vGenerator;
    generator->Name(name);
    const orvane::Idx x1 = initial ? generator->InsInitState(name + "_0") : generator->InsState(name + "_0");
    const orvane::Idx x2 = generator->InsState(name + "_1");
    generator->SetTransition(x1, generator->InsEvent(ev1), x2);
    generator->SetTransition(x2, generator->InsEvent(ev2), x1);
    return generator;
}

// The simulator panel on a small pool: two plants, a supervisor, a non-generator, a
// generator the executor refuses and one that is neither plant nor supervisor.
class SimWidgetTest : public VariableTest {
protected:
    void SetUp() override
    {
        VariableTest::SetUp();
        AddGenerator("P1", NewCycle("P1", "a", "b"), true, false);
        // The executor refuses a generator without an initial state.
        AddGenerator("Bad", NewCycle("Bad", "x", "y", false), true, false);
        AddGenerator("P2", NewCycle("P2", "c", "d"), true, false);
        AddGenerator("S", NewCycle("S", "a", "c"), false, true);
        WspVariable* number = mPool.At(mPool.InsertType(mPool.Size(), "Integer"));
        number->Name("n");
        number->Plant(true);
        AddGenerator("Spec", NewCycle("Spec", "e", "e"), false, false);
        mSim.VariablePool(&mPool);
    }

    void AddGenerator(const QString& name, orvane::vGenerator* generator, bool plant, bool supervisor)
    {
        AddGenerator(mPool, name, generator, plant, supervisor);
    }
    static void AddGenerator(WspVariablePool& pool, const QString& name, orvane::vGenerator* generator, bool plant,
                             bool supervisor)
    {
        WspVariable* variable = pool.At(pool.InsertType(pool.Size(), "Generator"));
        variable->Name(name);
        variable->OrvaneObject(generator);
        variable->Commit();
        variable->Plant(plant);
        variable->Supervisor(supervisor);
    }

    void Animate(bool supervisor, bool plant)
    {
        mSim.AnimateSupervisorAction()->setChecked(supervisor);
        mSim.AnimatePlantAction()->setChecked(plant);
        mSim.Reset();
    }

    orvane::Idx Event(const std::string& name) { return mSim.Executor().ParallelExecutor::Alphabet().Index(name); }

    WspVariablePool mPool;
    SimWidget mSim;
};
