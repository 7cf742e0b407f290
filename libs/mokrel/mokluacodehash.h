#pragma once

#include <QByteArray>

#include <vector>

namespace orvane {
class LuaFunctionDefinition;
}

// The fingerprint under which a user's trust in a set of Lua code is kept: a hash of the
// name and code of each definition that has code, in their order; empty when none has.
QByteArray MokLuaCodeHash(const std::vector<const orvane::LuaFunctionDefinition*>& definitions);
