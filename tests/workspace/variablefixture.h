#pragma once

#include "workspace/wspvariable.h"
#include "workspace/wspvariablepool.h"

#include "mokrel/mokregistry.h"
#include "mokrel/mokstyle.h"
#include "mokrel/moktextmodel.h"
#include "orvane/gen/vgenerator.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

// Visual models for the types the tests use: the widget library's own where it registered
// them, else its text model, which any type has.
inline void EnsureVariableModels()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    for (const char* type : {"Generator", "System", "Alphabet", "Boolean", "Integer", "String"})
        if (!MokTypeRegistry::Exists(type))
            MokTypeRegistry::RegisterModel(type, [type] { return static_cast<MokModel*>(new MokTextModel(QString(type))); });
    MokStyle::mUserTypes = QStringList{"Generator", "System", "Alphabet"};
    MokTypeRegistry::Initialise();
}

class VariableTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureVariableModels(); }

    // A generator with two states and one transition a.
    static orvane::vGenerator* NewGenerator(const std::string& name = "G")
    {
        auto* generator = new orvane::vGenerator;
        generator->Name(name);
        const auto x1 = generator->InsState("x1");
        const auto x2 = generator->InsState("x2");
        generator->SetTransition(x1, generator->InsEvent("a"), x2);
        return generator;
    }

    static orvane::vGenerator* GeneratorOf(WspVariable* variable)
    {
        return dynamic_cast<orvane::vGenerator*>(variable->OrvaneObject());
    }

    static void ProcessEvents() { QCoreApplication::processEvents(); }
};
