#pragma once

// The set-up of the targets that reach the application: its types, visual models and
// registry as the program loads them at start-up, and a prompt that answers every question
// with its escape button, so that a project's Lua code is never let run ("Do not run").
#include "fuzzcheck.h"

#include "mokrel/mokprompt.h"
#include "mokrel/mokregistry.h"
#include "mokrel/mokstyle.h"
#include "orvane/base/registry.h"

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

class FuzzEscapePrompt : public MokPrompt {
public:
    int Message(const MokMessage& message) override { return message.mEscape; }
    QStringList Files(const MokFileRequest&) override { return {}; }
};

inline const QString& FuzzConfigFile()
{
    static const QString file = QStringLiteral(KEL_SOURCE_DIR "/data/mokconfig.txt");
    return file;
}

// A file of the run's own temporary directory.
inline QString FuzzPath(const QString& name)
{
    static QTemporaryDir* directory = new QTemporaryDir;
    return directory->filePath(name);
}

inline void FuzzStartApplication(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(*argc, *argv);
    MokStyle::ReadFile(FuzzConfigFile());
    orvane::LoadRegistry(KEL_SOURCE_DIR "/data/liborvane.rti");
    MokTypeRegistry::Initialise();
    MokFunctionRegistry::Initialise();
    MokPrompt::Install(new FuzzEscapePrompt);
}

inline QByteArray FuzzContents(const QString& fileName)
{
    QFile file(fileName);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

inline void FuzzWriteFile(const QString& fileName, const std::uint8_t* data, std::size_t size)
{
    QFile file(fileName);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size));
}

// The two files that a round trip wrote must hold the same text.
inline void CheckSameFile(const QString& first, const QString& second)
{
    CheckSameText(FuzzContents(first).toStdString(), FuzzContents(second).toStdString());
}
