#pragma once

#include "lua/wspfunction.h"
#include "lua/wspfunctionpool.h"

#include "mokrel/mokluamodel.h"
#include "mokrel/mokmodels.h"
#include "mokrel/mokregistry.h"
#include "luaorvane/luafunctiondefinition.h"
#include "orvane/base/registry.h"

#include "testmain.h"

#include <gtest/gtest.h>

// Lua function items as the program makes them: the widget library's models registered,
// and one registered Lua function "Registered" whose name the pool must keep apart.
class FunctionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        auto* registered = new orvane::LuaFunctionDefinition("Registered");
        registered->LuaCode("function Registered() end");
        orvane::FunctionRegistry::G()->Insert(registered);
        MokRegisterModels();
        MokTypeRegistry::Initialise();
        MokFunctionRegistry::Initialise();
    }

    static MokLuaModel* LuaModel(WspFunction* function) { return qobject_cast<MokLuaModel*>(function->Model()); }

    // A new item of the pool named name, holding code.
    WspFunction* Add(const QString& name, const QString& code)
    {
        mPool.Append();
        WspFunction* function = mPool.At(mPool.Size() - 1);
        function->Name(name);
        LuaModel(function)->Code(code);
        return function;
    }

    WspFunctionPool mPool;
};
