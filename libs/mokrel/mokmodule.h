#pragma once

#include <QString>
#include <QtGlobal>

// A function exported by a module in the widget library's own directory. A part that links
// a large library lives in such a module, loaded when it is first needed, so that the
// library stays out of every start of the program. Throws orvane::Exception when the module
// or the function cannot be loaded.
QFunctionPointer MokModuleFunction(const QString& module, const char* name);
// The path of a file in the widget library's own directory: its modules and helper programs.
QString MokModuleFile(const QString& name);
