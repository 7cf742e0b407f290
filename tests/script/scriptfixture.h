#pragma once

#include "script/scroperation.h"
#include "script/scrprogram.h"

#include "lua/wspfunction.h"
#include "lua/wspfunctionpool.h"
#include "workspace/wspvariable.h"
#include "workspace/wspvariablepool.h"

#include "mokrel/mokluamodel.h"
#include "mokrel/mokmodels.h"
#include "mokrel/mokregistry.h"
#include "orvane/base/consoleout.h"
#include "orvane/base/registry.h"
#include "orvane/gen/system.h"

#include "testmain.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <string>
#include <vector>

// Functions the tests register beside the library's own:
// "TestLoop" (In Integer n, Out Integer r) calls the loop callback until the break or n
// rounds of 1 ms; "TestThrow" throws; "TestNoVariant" has no variants; "TestRecord"
// (In Generator g, InOut Generator io, Out Generator o) remembers the addresses it was
// given and writes io and o.
struct RecordedAddresses {
    static inline std::atomic<const void*> mIn{nullptr};
    static inline std::atomic<const void*> mInOut{nullptr};
    static inline std::atomic<const void*> mOut{nullptr};
    static inline std::atomic<int> mLoopRounds{0};
};

class ScriptTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();

    ScriptTest() : mProgram(&mVariables, &mFunctions) {}

    // A persistent variable of the type holding value (owned by the variable from then).
    WspVariable* AddVariable(const QString& name, const QString& type, orvane::Type* value = nullptr,
                             bool visual = false);
    // The small factory: Machine1, Machine2 (plants) and BufferSpec.
    void AddFactory();
    // An operation of the function at the end of the program.
    ScrOperation* AddOperation(const QString& function);
    WspFunction* AddLuaFunction(const QString& name, const QString& code,
                                const std::vector<orvane::Signature>& signatures);
    // The signature of a Lua function of an "In" Integer a and an "Out" Integer r.
    static orvane::Signature IntegerInOut(const std::string& name = "One");
    orvane::vGenerator* GeneratorOf(const QString& name);
    // Every operation initialised, then every variable's value taken as available.
    void InitializeReady();

    WspVariablePool mVariables;
    WspFunctionPool mFunctions;
    ScrProgram mProgram;
};
