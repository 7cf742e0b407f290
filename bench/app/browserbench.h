#pragma once

// A main window for a benchmark that opens projects through it as File > Open does; it
// stays alive when a project closes it.
#include "shell/kelprojectbrowser.h"

#include <memory>

inline std::unique_ptr<KelProjectBrowser> NewBrowser()
{
    std::unique_ptr<KelProjectBrowser> browser(new KelProjectBrowser);
    browser->setAttribute(Qt::WA_DeleteOnClose, false);
    return browser;
}
