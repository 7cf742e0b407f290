/*
 * Joins each definition's name and code, each followed by a newline, skipping definitions without
 * code. Returns the SHA-256 of that text as lowercase hex (64 characters), or an empty array when
 * no definition has code.
 */
#include "mokluacodehash.h"

#include "mokstyle.h"

#include "luaorvane/luafunctiondefinition.h"

#include <QCryptographicHash>
#include <QString>

QByteArray MokLuaCodeHash(const std::vector<const orvane::LuaFunctionDefinition*>& definitions)
{
    QString content;
    for (const orvane::LuaFunctionDefinition* definition : definitions)
        if (!definition->LuaCode().empty())
            content += MokStyle::QStrFromStr(definition->Name()) + '\n' +
                       MokStyle::QStrFromStr(definition->LuaCode()) + '\n';
    if (content.isEmpty())
        return QByteArray();
    return QCryptographicHash::hash(content.toUtf8(), QCryptographicHash::Sha256).toHex();
}
