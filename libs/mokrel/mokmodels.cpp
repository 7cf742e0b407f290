/*
 * Fills MokTypeRegistry with model factories and builds editor widgets from them. The text model
 * is registered first for every type the core knows; the calls after it replace that entry for the
 * generator, alphabet and Lua types. Each factory captures its type name by value, so each model
 * it makes is bound to that type.
 */
#include "mokmodels.h"

#include "mokalphabetmodel.h"
#include "mokgeneratormodel.h"
#include "mokluamodel.h"
#include "mokregistry.h"
#include "mokstyle.h"
#include "moktextmodel.h"
#include "mokwidget.h"

#include "orvane/base/registry.h"

void MokRegisterModels()
{
    for (const std::string& name : orvane::TypeRegistry::G()->Names()) {
        QString type = MokStyle::QStrFromStr(name);
        MokTypeRegistry::RegisterModel(type, [type] { return new MokTextModel(type); });
    }
    for (const QString& type : {QStringLiteral("Generator"), QStringLiteral("System")})
        MokTypeRegistry::RegisterModel(type, [type] { return new MokGeneratorModel(type); });
    MokTypeRegistry::RegisterModel(QStringLiteral("Alphabet"), [] { return new MokAlphabetModel(); });
    for (const QString& type : {QStringLiteral("LuaFunctionDefinition"), QStringLiteral("LuaPlainScript")})
        MokTypeRegistry::RegisterModel(type, [type] { return new MokLuaModel(type); });
}

MokWidget* MokNewWidget(const QString& type)
{
    MokModel* model = MokTypeRegistry::NewModel(type);
    // An unregistered type yields a null model, and so no widget.
    return model ? new MokWidget(model) : nullptr;
}
