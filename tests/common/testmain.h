#pragma once

#include "coretest.h"

#include <QString>

// A fresh temporary directory for the running test.
QString TestTempDir();
