#pragma once

#include <QApplication>

// Shows the wait cursor for the lifetime of the guard, so that every way out of a long
// command, exceptions included, brings the cursor back.
class KelWaitCursor {
public:
    KelWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~KelWaitCursor() { QApplication::restoreOverrideCursor(); }
    KelWaitCursor(const KelWaitCursor&) = delete;
    KelWaitCursor& operator=(const KelWaitCursor&) = delete;
};
