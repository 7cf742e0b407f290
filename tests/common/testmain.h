#pragma once

#include "coretest.h"

#include <QByteArray>
#include <QString>

// A fresh temporary directory for the running test.
QString TestTempDir();

// The bytes of a regular file, empty for anything else or what cannot be read.
QByteArray FileBytes(const QString& fileName);
