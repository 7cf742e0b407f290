// Modules beside the widget library: their functions are found wherever the library was
// loaded from, and a missing module or function is an error that names it.
#include "testmain.h"

#include "mokrel/mokmodule.h"

#include "orvane/base/exception.h"

#include <gtest/gtest.h>

TEST(MokModuleFunction, FindsTheFunctionsOfModulesAndNamesWhatIsMissing)
{
    EXPECT_NE(MokModuleFunction("libmokluaview.so", "MokNewLuaView"), nullptr);
    const struct {
        const char* mModule;
        const char* mFunction;
    } missing[] = {{"libnosuchmodule.so", "MokNewLuaView"}, {"libmokluaview.so", "NoSuchFunction"}};
    for (const auto& m : missing) {
        try {
            MokModuleFunction(m.mModule, m.mFunction);
            ADD_FAILURE() << m.mModule << " " << m.mFunction;
        } catch (const orvane::Exception& e) {
            EXPECT_NE(e.Message().find(m.mFunction), std::string::npos) << e.Message();
            EXPECT_NE(e.Message().find(m.mModule), std::string::npos) << e.Message();
        }
    }
}
