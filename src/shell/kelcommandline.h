#pragma once

#include <QString>
#include <QStringList>

// The command line: kelnora [-x] [-d] [-c config.txt] [project.pro]
// "-c" takes the next argument as the configuration file whatever it looks like, and ends
// the parsing without error when it is the last one; "-d" has no effect; "-?" and "--help"
// are usage errors that end the parsing; any other argument of two or more characters that
// begins with "-" is a usage error, after which the parsing goes on; anything else (a lone
// "-" too) is the project file, and a second one is a usage error that ends the parsing.
class KelCommandLine {
public:
    static const char* const msUsage;

    // Parses the arguments after the program's name; the configuration file starts as
    // defaultConfig.
    static KelCommandLine Parse(const QStringList& arguments, const QString& defaultConfig);

    QString mConfigFile;
    QString mProjectFile;
    bool mExtensionMode = false;
    bool mValid = true;
};
