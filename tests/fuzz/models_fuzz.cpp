// The files that the visual models and the widget library read, the first input byte
// choosing the reader, the rest being the file:
//   0 the style configuration ("mokconfig.txt"): it reads or is refused with
//     orvane::Exception;
//   1, 2 a generator's and an alphabet's ".mok" file, 3 a script's ".lua" import: what
//     imports, exported and imported again by a new model, exports the same text.
// No Lua code is compiled or run: an import only keeps the code.
#include "fuzzapplication.h"

#include "mokrel/mokmodel.h"

#include <memory>

namespace {

void ReadConfiguration(const QString& file)
{
    try {
        MokStyle::ReadFile(file);
    } catch (const orvane::Exception&) {
    }
    // What the next inputs meet is the program's own configuration.
    MokStyle::ReadFile(FuzzConfigFile());
}

void RoundTrip(const QString& type, const QString& input, const QString& suffix)
{
    const QString first = FuzzPath("first." + suffix);
    const QString second = FuzzPath("second." + suffix);
    {
        std::unique_ptr<MokModel> model(MokTypeRegistry::NewModel(type));
        FUZZ_CHECK(model);
        try {
            model->ImportFile(input);
        } catch (const orvane::Exception&) {
            return;
        }
        model->ExportFile(first);
    }
    std::unique_ptr<MokModel> again(MokTypeRegistry::NewModel(type));
    try {
        again->ImportFile(first);
    } catch (const orvane::Exception& exception) {
        std::fprintf(stderr, "exported file does not import: %s\n", exception.what());
        std::abort();
    }
    again->ExportFile(second);
    CheckSameFile(first, second);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzStartApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int reader = data[0] % 4;
    const QString suffix = reader == 0 ? "txt" : reader == 3 ? "lua" : "mok";
    const QString input = FuzzPath("input." + suffix);
    FuzzWriteFile(input, data + 1, size - 1);
    switch (reader) {
    case 0:
        ReadConfiguration(input);
        break;
    case 1:
        RoundTrip(QStringLiteral("System"), input, suffix);
        break;
    case 2:
        RoundTrip(QStringLiteral("Alphabet"), input, suffix);
        break;
    default:
        RoundTrip(QStringLiteral("LuaPlainScript"), input, suffix);
        break;
    }
    return 0;
}
