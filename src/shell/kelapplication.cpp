#include "kelapplication.h"
#include "kelstartup.h"

#include "gui/kelstyle.h"

#include "mokrel/mokaltkeys.h"
#include "mokrel/mokworkerwait.h"

#include "orvane/base/exception.h"

KelApplication::KelApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setStyle(new KelStyle);
    MokAltKeys::Install();
}

bool KelApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const orvane::Exception& exception) {
        KelStartup::FatalErrorBox(exception);
        // Nothing is torn down: after a fatal error no destructor can be trusted.
        MokEndProgramNow(1);
    }
}
