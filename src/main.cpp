#include "shell/kelapplication.h"
#include "shell/kelstartup.h"

#include "mokrel/mokfilenamecodec.h"

#include <csignal>

int main(int argc, char** argv)
{
    // Beyond a file-size limit a write then fails with EFBIG, which a save reports and
    // survives, instead of ending the program with unsaved work.
    std::signal(SIGXFSZ, SIG_IGN);
    // A write to a pipe whose reader went is a failed write that the writer reports, not
    // the end of the program.
    std::signal(SIGPIPE, SIG_IGN);
    KelApplication app(argc, argv);
    // File names that are not valid UTF-8 stay the names they are, from the command line on.
    MokFileNameCodec::Install();
    return KelStartup(QCoreApplication::applicationDirPath()).Run(app.arguments().mid(1));
}
