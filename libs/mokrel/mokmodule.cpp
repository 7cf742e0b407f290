#include "mokmodule.h"

#include "mokstyle.h"

#include "orvane/base/exception.h"

#include <QFileInfo>
#include <QLibrary>

#include <dlfcn.h>

namespace {

// The directory of the loaded widget library, wherever the program found it.
QString OwnDirectory()
{
    Dl_info info;
    if (!dladdr(reinterpret_cast<void*>(&MokModuleFunction), &info) || !info.dli_fname)
        return QString();
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

} // namespace

QString MokModuleFile(const QString& name)
{
    static const QString directory = OwnDirectory();
    return directory + "/" + name;
}

QFunctionPointer MokModuleFunction(const QString& module, const char* name)
{
    QLibrary library(MokModuleFile(module));
    // The library stays loaded: the functions and objects it made live on.
    if (const QFunctionPointer function = library.resolve(name))
        return function;
    throw orvane::Exception("MokModuleFunction", "cannot load " + std::string(name) + " from " +
                                                     MokStyle::StrFromQStr(library.fileName() + ": " + library.errorString()),
                            2);
}
