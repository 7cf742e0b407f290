/*
 * Checks KelCommandLine::Parse against a table of argument lists. Each row gives the validity,
 * configuration file, project file and extension flag that the parse must produce, starting from
 * the same default configuration path.
 */
#include "shell/kelcommandline.h"

#include <gtest/gtest.h>

TEST(KelCommandLineTest, ParsesEachArgumentInTurn)
{
    const QString def = "/app/mokconfig.txt";
    // The rows show the rules. -c takes the next argument even when it starts with a dash, and the
    // last -c wins; a trailing -c keeps the default. A second project or -? stops the reading of
    // later arguments and marks the parse invalid. An unknown option such as -z or -help marks it
    // invalid, but later arguments are still read.
    const struct {
        QStringList arguments;
        bool valid;
        QString config;
        QString project;
        bool extension;
    } cases[] = {
        {{}, true, def, "", false},
        {{"p.pro"}, true, def, "p.pro", false},
        {{"-d", "-d"}, true, def, "", false},
        {{"-x", "p.pro"}, true, def, "p.pro", true},
        {{"-c", "my.txt", "p.pro"}, true, "my.txt", "p.pro", false},
        {{"-c", "a.txt", "-c", "b.txt"}, true, "b.txt", "", false},
        {{"-c"}, true, def, "", false},
        {{"p.pro", "-c"}, true, def, "p.pro", false},
        {{"-c", "-x"}, true, "-x", "", false},
        {{"-c", ""}, true, "", "", false},
        {{"-"}, true, def, "-", false},
        {{"--help"}, false, def, "", false},
        {{"-?"}, false, def, "", false},
        {{"-?", "-x"}, false, def, "", false},
        {{"a.pro", "b.pro"}, false, def, "a.pro", false},
        {{"a.pro", "b.pro", "-x"}, false, def, "a.pro", false},
        {{"-z"}, false, def, "", false},
        {{"-z", "p.pro", "-x"}, false, def, "p.pro", true},
        {{"-help", "-c", "c.txt"}, false, "c.txt", "", false},
    };
    for (const auto& c : cases) {
        const KelCommandLine parsed = KelCommandLine::Parse(c.arguments, def);
        const QString args = c.arguments.join(' ');
        EXPECT_EQ(parsed.mValid, c.valid) << qPrintable(args);
        EXPECT_EQ(parsed.mConfigFile, c.config) << qPrintable(args);
        EXPECT_EQ(parsed.mProjectFile, c.project) << qPrintable(args);
        EXPECT_EQ(parsed.mExtensionMode, c.extension) << qPrintable(args);
    }
}
