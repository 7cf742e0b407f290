/*
 * Turns the argument list into one KelCommandLine in a single pass from left to right; each
 * argument is checked against the options in turn before it can count as the project file.
 */
#include "kelcommandline.h"

const char* const KelCommandLine::msUsage = "usage: kelnora [-x] [-d] [-c config.txt] [project.pro]";

KelCommandLine KelCommandLine::Parse(const QStringList& arguments, const QString& defaultConfig)
{
    KelCommandLine result;
    result.mConfigFile = defaultConfig;
    bool projectGiven = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("-c")) {
            // With "-c" as the last argument, the loop ends with mConfigFile still defaultConfig
            // and mValid still true.
            if (i + 1 == arguments.size())
                break;
            result.mConfigFile = arguments.at(++i);
        } else if (argument == QLatin1String("-x")) {
            result.mExtensionMode = true;
        } else if (argument == QLatin1String("-d")) {
            // accepted for compatibility; it has no effect
        } else if (argument == QLatin1String("-?") || argument == QLatin1String("--help")) {
            result.mValid = false;
            break;
        } else if (argument.size() >= 2 && argument.startsWith(QLatin1Char('-'))) {
            // For example, "-xd" is one unknown argument: it marks the line invalid, yet a later
            // project file is still taken.
            result.mValid = false;
        } else if (!projectGiven) {
            result.mProjectFile = argument;
            projectGiven = true;
        } else {
            result.mValid = false;
            break;
        }
    }
    return result;
}
