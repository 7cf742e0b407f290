// The fingerprint of trusted Lua code: the settings of users keep it, so a change of what it
// covers or how would ask again about every project they trusted.
#include "testmain.h"

#include "mokrel/mokluacodehash.h"

#include "luaorvane/luafunctiondefinition.h"

#include <gtest/gtest.h>

TEST(MokLuaCodeHash, CoversTheNamesAndCodeInOrderAndNothingWithoutCode)
{
    orvane::LuaFunctionDefinition sum("Sum");
    sum.LuaCode("function Sum(a, b) return a + b end\n");
    orvane::LuaPlainScript report("Report");
    report.LuaCode("print(1)\n");
    const orvane::LuaFunctionDefinition empty("Empty");
    EXPECT_EQ(MokLuaCodeHash({&sum, &empty, &report}),
              QByteArray("e2a65fc785f6ac8657fcbbf4f94626407941d364732dd2bb8e9b8ed633ff49ec"));
    EXPECT_NE(MokLuaCodeHash({&report, &sum}), MokLuaCodeHash({&sum, &report}));
    EXPECT_TRUE(MokLuaCodeHash({&empty}).isEmpty());
    EXPECT_TRUE(MokLuaCodeHash({}).isEmpty());
}
