#pragma once

#include <QString>

class MokWidget;

// Registers the model factories of the widget library with MokTypeRegistry: the generator
// model for "Generator" and "System", the alphabet model for "Alphabet", the Lua model for
// "LuaFunctionDefinition" and "LuaPlainScript", and the text model
// for every other type the core registry knows at the time of the call. A factory
// registered later for a type replaces the one given here.
void MokRegisterModels();

// An editor widget for a registered type (caller owns), built on the type's model; null
// for a type without one.
MokWidget* MokNewWidget(const QString& type);
