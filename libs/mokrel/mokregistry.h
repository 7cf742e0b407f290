#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace orvane {
class FunctionDefinition;
}

class MokModel;
class MokWidget;

// The widget library's view of the core registries, taken by Initialise(): the user types
// (the configuration's user types that the core library knows and that have a visual
// model), the documentation of every core type, and the menu sections. Sections are sorted,
// with "CoreOrvane" first.
//
// Models register their factory by type name; a type has a model exactly when a factory
// is registered for it and the core library knows the type.
class MokTypeRegistry {
public:
    using ModelFactory = std::function<MokModel*()>;
    using WidgetFactory = std::function<MokWidget*()>;

    static void Initialise();
    static void RegisterModel(const QString& type, ModelFactory factory);
    // An editor widget of its own for a tag (a type name or a name of the application's).
    static void RegisterWidget(const QString& tag, WidgetFactory factory);

    static bool Exists(const QString& type);
    // A new model of that type (caller owns), or null when the type has none.
    static MokModel* NewModel(const QString& type);
    // A new editor widget (caller owns): the one registered for the tag, else one on the
    // model of the type of that name, else null.
    static MokWidget* NewWidget(const QString& tag);
    static QStringList UserTypes();
    // The sections of the registered types and functions.
    static QStringList Sections();
    // The name of the type's reference page, empty when it has none.
    static QString DocumentationHtml(const QString& type);
    static QString DocumentationPlain(const QString& type);
};

// The registered functions as Initialise() found them, in the core registry's order.
class MokFunctionRegistry {
public:
    static void Initialise();

    static bool Exists(const QString& name);
    // The core registry's definition (not owned), or null for a name not taken by Initialise.
    static const orvane::FunctionDefinition* Definition(const QString& name);
    // The functions of a section; an empty section means all functions.
    static QStringList Functions(const QString& section = QString());
    // The name of the function's reference page, empty when it has none.
    static QString DocumentationHtml(const QString& name);
};
