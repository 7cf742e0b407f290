/*
 * Caches, in two function-local tables, what the widget layer needs from the core type and
 * function registries, together with the model and widget factories that register themselves by
 * name. MokTypeRegistry::Initialise registers the models, copies each core type's plain and HTML
 * documentation, gathers sections from both types and functions, and filters MokStyle::mUserTypes,
 * so the configuration must be read before it runs. Later queries read these tables, except
 * Exists, which also asks the core registry at call time. MokFunctionRegistry::Initialise
 * separately takes the function names, in core order, and their sections.
 */
#include "mokregistry.h"
#include "mokmodels.h"
#include "mokstyle.h"

#include "orvane/base/consoleout.h"
#include "orvane/base/registry.h"

#include <QHash>

namespace {

struct TypeEntry {
    QString mPlain;
    QString mHtml;
};

struct TypeTable {
    QHash<QString, MokTypeRegistry::ModelFactory> mFactories;
    QHash<QString, MokTypeRegistry::WidgetFactory> mWidgets;
    QStringList mUserTypes;
    QHash<QString, TypeEntry> mTypes;
    QStringList mSections;
};

struct FunctionTable {
    QStringList mNames;
    QHash<QString, QString> mSections;
};

TypeTable& TheTypes()
{
    static TypeTable table;
    return table;
}

FunctionTable& TheFunctions()
{
    static FunctionTable table;
    return table;
}

const QString kCoreSection = QStringLiteral("CoreOrvane");

// Example: {"Zeta", "", "CoreOrvane", "Alpha", "Alpha"} becomes ["CoreOrvane", "Alpha", "Zeta"].
// Empty names and duplicates are dropped, and the case-sensitive sort puts upper-case initials
// before lower-case ones.
QStringList SortedSections(QStringList sections)
{
    sections.removeAll(QString());
    sections.removeDuplicates();
    sections.sort(Qt::CaseSensitive);
    if (sections.removeAll(kCoreSection) > 0)
        sections.prepend(kCoreSection);
    return sections;
}

} // namespace

void MokTypeRegistry::Initialise()
{
    MokRegisterModels();
    const orvane::TypeRegistry* core = orvane::TypeRegistry::G();
    TypeTable& table = TheTypes();
    // Documentation is rebuilt on each call, but registered factories are kept, because they live
    // in separate tables that are never cleared.
    table.mTypes.clear();
    QStringList sections;
    for (const std::string& name : core->Names()) {
        // The result is dereferenced without a check, so every name that Names() lists must have a
        // definition.
        const orvane::TypeDefinition* definition = core->Definitionp(name);
        table.mTypes.insert(MokStyle::QStrFromStr(name), {MokStyle::QStrFromStr(definition->TextDoc()),
                                                          MokStyle::QStrFromStr(definition->HtmlDoc())});
        sections.append(MokStyle::QStrFromStr(definition->Section()));
    }
    const orvane::FunctionRegistry* functions = orvane::FunctionRegistry::G();
    for (const std::string& name : functions->Names())
        sections.append(MokStyle::QStrFromStr(functions->Definitionp(name)->Section()));
    table.mSections = SortedSections(sections);
    // User types keep the order of the configuration; one the core library does not know is warned
    // about and left out.
    table.mUserTypes.clear();
    for (const QString& type : MokStyle::mUserTypes) {
        if (table.mTypes.contains(type))
            table.mUserTypes.append(type);
        else
            orvane::Warning("MokTypeRegistry::Initialise(): no core type " + MokStyle::StrFromQStr(type));
    }
}

void MokTypeRegistry::RegisterModel(const QString& type, ModelFactory factory)
{
    TheTypes().mFactories.insert(type, std::move(factory));
}

void MokTypeRegistry::RegisterWidget(const QString& tag, WidgetFactory factory)
{
    TheTypes().mWidgets.insert(tag, std::move(factory));
}

MokWidget* MokTypeRegistry::NewWidget(const QString& tag)
{
    // An unregistered tag yields an empty std::function, which sends the call to MokNewWidget.
    const WidgetFactory factory = TheTypes().mWidgets.value(tag);
    return factory ? factory() : MokNewWidget(tag);
}

bool MokTypeRegistry::Exists(const QString& type)
{
    // Both conditions are required, so a factory registered for a type the core library lacks
    // gives no model.
    return TheTypes().mFactories.contains(type) && orvane::TypeRegistry::G()->Exists(MokStyle::StrFromQStr(type));
}

MokModel* MokTypeRegistry::NewModel(const QString& type)
{
    return Exists(type) ? TheTypes().mFactories.value(type)() : nullptr;
}

QStringList MokTypeRegistry::UserTypes()
{
    QStringList types;
    // The list is filtered again on each call, so a configured type whose model factory is missing
    // is left out.
    for (const QString& type : TheTypes().mUserTypes)
        if (Exists(type))
            types.append(type);
    return types;
}

QStringList MokTypeRegistry::Sections()
{
    return TheTypes().mSections;
}

QString MokTypeRegistry::DocumentationHtml(const QString& type)
{
    // An unknown type yields a default TypeEntry, so the result is an empty string.
    return TheTypes().mTypes.value(type).mHtml;
}

QString MokTypeRegistry::DocumentationPlain(const QString& type)
{
    return TheTypes().mTypes.value(type).mPlain;
}

void MokFunctionRegistry::Initialise()
{
    const orvane::FunctionRegistry* core = orvane::FunctionRegistry::G();
    FunctionTable& table = TheFunctions();
    table.mNames.clear();
    table.mSections.clear();
    for (const std::string& name : core->Names()) {
        const QString qname = MokStyle::QStrFromStr(name);
        table.mNames.append(qname);
        table.mSections.insert(qname, MokStyle::QStrFromStr(core->Definitionp(name)->Section()));
    }
}

bool MokFunctionRegistry::Exists(const QString& name)
{
    // This checks the snapshot, not the core registry, so a function registered after Initialise
    // is unknown here until Initialise runs again.
    return TheFunctions().mSections.contains(name);
}

const orvane::FunctionDefinition* MokFunctionRegistry::Definition(const QString& name)
{
    if (!Exists(name))
        return nullptr;
    return orvane::FunctionRegistry::G()->Definitionp(MokStyle::StrFromQStr(name));
}

QStringList MokFunctionRegistry::Functions(const QString& section)
{
    const FunctionTable& table = TheFunctions();
    // Section names are compared exactly; only an empty section returns every function.
    if (section.isEmpty())
        return table.mNames;
    QStringList names;
    for (const QString& name : table.mNames)
        if (table.mSections.value(name) == section)
            names.append(name);
    return names;
}

QString MokFunctionRegistry::DocumentationHtml(const QString& name)
{
    const orvane::FunctionDefinition* definition = Definition(name);
    return definition ? MokStyle::QStrFromStr(definition->HtmlDoc()) : QString();
}
