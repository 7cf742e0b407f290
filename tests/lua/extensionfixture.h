#pragma once

// Extension packages in temporary directories: an application directory with its
// extension directory, package files, and the progress lines the pool writes.

#include "lua/extensionpool.h"

#include "orvane/base/consoleout.h"

#include "coretest.h"
#include "testmain.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <memory>

// A package named name (none when null) declaring function (by default one named after
// the package, so that packages do not define the same function), defined by code (by
// default a function that returns 7).
inline QByteArray PackageText(const QByteArray& name, QByteArray function = {}, const QByteArray& code = {})
{
    if (function.isEmpty())
        function = "ExtFixture_" + QByteArray(name).replace('-', '_');
    const QByteArray begin = name.isNull() ? "<LuaExtension>" : "<LuaExtension name=\"" + name + "\">";
    const QByteArray body = code.isEmpty() ? "function " + function + "() return 7 end" : code;
    return begin + "\n<LuaFunctionDefinition name=\"" + function + "\"> <LuaCode> \"" + body +
           "\" </LuaCode> </LuaFunctionDefinition>\n</LuaExtension>\n";
}

inline void WriteFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
    file.write(text);
}

class ExtensionFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application directory is called bin, so that the installer's "-kvr .." names
        // the directory above it, as in an installation.
        mApp = TestTempDir() + "/bin";
        mDir = mApp + "/plugins/luaextensions";
        QDir().mkpath(mDir);
        mDir = QDir(mDir).canonicalPath();
        ExtensionPool::ApplicationDir(mApp);
        // Packages load in the real installer's child process, whatever installer Apply runs.
        ExtensionPool::Tester(QStringLiteral(KEL_BIN_DIR "/kvrinstall.bin"));
        mCapture = std::make_unique<ConsoleCapture>();
    }

    void TearDown() override
    {
        mCapture.reset();
        ExtensionPool::ApplicationDir(QString());
        ExtensionPool::Tester(QString());
    }

    // The progress lines since the last call, without their prefix.
    QStringList Lines()
    {
        QStringList lines;
        for (const std::string& line : mCapture->mLines) {
            QString text = QString::fromStdString(line);
            if (text.startsWith("ORVANE_PROGRESS:  ") && text.endsWith('\n'))
                lines.append(text.mid(18).chopped(1));
        }
        mCapture->mLines.clear();
        return lines;
    }

    void Package(const QString& file, const QByteArray& name) { WriteFile(mDir + "/" + file, PackageText(name)); }

    QStringList Files() const { return QDir(mDir).entryList(QDir::Files | QDir::System, QDir::Name); }

    QString mApp;
    QString mDir;
    std::unique_ptr<ConsoleCapture> mCapture;
};
