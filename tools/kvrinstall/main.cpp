#include "kvrinstaller.h"

#include <cstdio>
#include <cstring>

// kvrinstall.bin -olx DIR -kvr ROOT: merges the enabled packages of DIR into
// ROOT/bin/luaorvane.olx. It never reads standard input and opens no window.
int main(int argc, char** argv)
{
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
    return KvrInstaller::Run(directory, root);
}
