/*
 * Checks that MokRegisterModels, run after the style file is read and the type registry is
 * initialised, gives each type name the right model class. Generator and System map to
 * MokGeneratorModel, Alphabet to MokAlphabetModel, Integer to MokTextModel, and every core type
 * has a model holding an object of that type. Unknown names give null from both NewModel and
 * MokNewWidget.
 */
#include "mokrel/mokalphabetmodel.h"
#include "mokrel/mokgeneratormodel.h"
#include "mokrel/mokmodels.h"
#include "mokrel/mokregistry.h"
#include "mokrel/mokstyle.h"
#include "mokrel/moktextmodel.h"
#include "mokrel/mokwidget.h"

#include "orvane/base/registry.h"
#include "orvane/base/type.h"

#include <gtest/gtest.h>

#include <memory>

TEST(MokRegisterModels, EveryRegisteredTypeGetsItsModel)
{
    // Initialise takes its user types from the style's configuration, so the file is read first.
    MokStyle::ReadFile(KEL_SOURCE_DIR "/data/mokconfig.txt");
    MokTypeRegistry::Initialise();
    MokRegisterModels();

    for (const QString& type : {QStringLiteral("Generator"), QStringLiteral("System")}) {
        std::unique_ptr<MokModel> model(MokTypeRegistry::NewModel(type));
        EXPECT_NE(qobject_cast<MokGeneratorModel*>(model.get()), nullptr) << type.toStdString();
        EXPECT_EQ(model->OrvaneType(), type);
    }
    std::unique_ptr<MokModel> alphabet(MokTypeRegistry::NewModel("Alphabet"));
    EXPECT_NE(qobject_cast<MokAlphabetModel*>(alphabet.get()), nullptr);
    std::unique_ptr<MokModel> integer(MokTypeRegistry::NewModel("Integer"));
    EXPECT_NE(qobject_cast<MokTextModel*>(integer.get()), nullptr);

    // Exists and NewModel agree for every core type; each model holds an object of its type.
    for (const std::string& name : orvane::TypeRegistry::G()->Names()) {
        // Core names are std::string and are converted before the lookup.
        QString type = MokStyle::QStrFromStr(name);
        ASSERT_TRUE(MokTypeRegistry::Exists(type)) << name;
        std::unique_ptr<MokModel> model(MokTypeRegistry::NewModel(type));
        ASSERT_NE(model, nullptr) << name;
        EXPECT_EQ(orvane::OrvaneTypeName(*model->OrvaneObject()), name);
    }
    // Unlike the MokTextModel constructor, the registry answers an unknown name with null rather
    // than an exception.
    EXPECT_EQ(MokTypeRegistry::NewModel("NoSuchType"), nullptr);
    QStringList users = MokTypeRegistry::UserTypes();
    for (const char* type : {"Generator", "System", "Alphabet"})
        EXPECT_TRUE(users.contains(type)) << type;

    std::unique_ptr<MokWidget> widget(MokNewWidget("Alphabet"));
    ASSERT_NE(widget, nullptr);
    EXPECT_NE(widget->View(), nullptr);
    EXPECT_EQ(MokNewWidget("NoSuchType"), nullptr);
}
