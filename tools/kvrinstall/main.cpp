#include "kvrinstaller.h"

#include "orvane/base/consoleout.h"
#include "orvane/base/exception.h"
#include "orvane/base/registry.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// The registry beside the program, where there is one: a package's code then meets the
// same table `orvane` as at start-up. Its warnings about types the program adds are no
// concern of the installer's.
void LoadRegistry()
{
    std::error_code error;
    const std::filesystem::path file = std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / "liborvane.rti";
    if (error || !std::filesystem::exists(file, error))
        return;
    orvane::ConsoleOut::G()->Mute(true);
    try {
        orvane::LoadRegistry(file.string());
    } catch (const orvane::Exception& exception) {
        KvrInstaller::Line("warning: " + exception.Message());
    }
    orvane::ConsoleOut::G()->Mute(false);
}

} // namespace

// kvrinstall.bin -olx DIR -kvr ROOT: merges the enabled packages of DIR into
// ROOT/bin/luaorvane.olx. kvrinstall.bin -test FILE: loads one package as start-up would,
// in a child process ("-load FILE") bounded in time, and says whether it loads.
// It never reads standard input and opens no window.
int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "-load") == 0) {
        LoadRegistry();
        return KvrInstaller::Load(argv[2]);
    }
    if (argc == 3 && std::strcmp(argv[1], "-test") == 0)
        return KvrInstaller::Test(argv[2], KvrInstaller::Seconds());
    const char* directory = nullptr;
    const char* root = nullptr;
    bool valid = argc == 5;
    for (int i = 1; valid && i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "-olx") == 0 && !directory)
            directory = argv[i + 1];
        else if (std::strcmp(argv[i], "-kvr") == 0 && !root)
            root = argv[i + 1];
        else
            valid = false;
    }
    if (!valid) {
        std::fprintf(stderr, "usage: kvrinstall.bin -olx DIR -kvr ROOT\n");
        return KvrInstaller::Usage;
    }
    LoadRegistry();
    return KvrInstaller::Run(directory, root, KvrInstaller::Seconds());
}
