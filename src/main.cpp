#include "shell/kelapplication.h"
#include "shell/kelstartup.h"

int main(int argc, char** argv)
{
    KelApplication app(argc, argv);
    return KelStartup(QCoreApplication::applicationDirPath()).Run(app.arguments().mid(1));
}
