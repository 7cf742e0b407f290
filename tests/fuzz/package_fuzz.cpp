// Extension packages (".olx") as the installer and the extension list read them, before
// any of their code is compiled or run: any input reads or is refused with
// orvane::Exception, and what reads is a list of definitions, each with code.
#include "fuzzcheck.h"

#include "luaorvane/luafunctiondefinition.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string file = FuzzFile(data, size, ".olx");
    try {
        orvane::Token begin;
        for (const auto& definition : orvane::LuaFunctionDefinition::ReadExtension(file, begin))
            FUZZ_CHECK(definition && !definition->LuaCode().empty());
    } catch (const orvane::Exception&) {
    }
    return 0;
}
