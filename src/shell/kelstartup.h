#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class KelCommandLine;
class WspLuaRunNote;

namespace orvane {
class Exception;
}

// The program's start-up: parses the command line, loads the widget library's
// configuration, shows the disclaimer, loads the registry and the compiled Lua extension
// file, resets the Lua interpreter, initialises the widget library's registries, then runs
// the main window, or with "-x" only the Lua console and the extension manager, each in its
// own window without menus. Each loading step that fails shows its own box (through MokPrompt) and
// the program ends with exit code 1; a compiled extension file that fails to load or to
// install its functions may be left out of this start instead ("Start Without Extensions").
//
// Loading the compiled extension file runs the packages' code. While it runs, a note in the
// settings names the file; a start that finds the note of the same file left by a start
// that never finished asks first: start without extensions this time (the note stays until
// the file changes) or try again. With "-x" the file is first loaded in the installer's
// bounded child process; a file that does not load there, or fails to load here, leaves
// the manager opening without it, so that the user can mend the packages. Closing both
// windows while Lua code that Cancel could not stop still runs ends the program.
//
// The environment variable KELNORA_TEST_QUIT_AFTER_START, meant for the end-to-end tests
// only, closes the main window (with "-x" every window) as soon as the event loop runs, and answers every box with
// its escape button, writing the box's texts to standard error: a busy box of Lua code
// gets Cancel, and once it says that the code cannot be stopped, its "Exit" where it
// offers one. Without "-x" it names the windows shown then (the active one marked) there
// too. KELNORA_TEST_SAVE_AS_AND_QUIT,
// for the same tests, names a file: the main window saves the project there, then closes,
// with the boxes answered the same way; with KELNORA_TEST_SAVE_ON_INPUT set as well, it
// says "kelnora test: waiting" on standard error once the project is open and saves when a
// line comes on standard input (another instance works on the project meanwhile).
// KELNORA_TEST_CONSOLE_CHUNK is a chunk that the console runs as if typed; what the other
// variables ask for (the windows closing, the project saved first) waits until its busy box
// says that the code cannot be stopped. KELNORA_TEST_DRAW_AND_QUIT, a time in milliseconds,
// presses every "Draw Graph" button that shows and closes the main window after that time,
// with the boxes answered the same way.
class KelStartup {
public:
    // applicationDirectory holds the configuration, the registry and the extension file.
    explicit KelStartup(const QString& applicationDirectory);
    ~KelStartup();

    // The whole run: arguments after the program's name; returns the exit code.
    int Run(const QStringList& arguments);
    // The loading steps, from the plug-in path to the widget library's registries. False
    // when one failed (after its box) or the disclaimer was refused.
    bool Load(const KelCommandLine& commandLine);
    QString DefaultConfigFile() const;
    // The compiled Lua extension file that the last search ended with.
    QString OlxFile() const { return mOlxFile; }

    // The box for an orvane::Exception that reached the event loop.
    static void FatalErrorBox(const orvane::Exception& exception);

    // The note's key while the compiled extension file loads.
    static const char* const msLoadingKey;

private:
    bool ReadConfig(const QString& fileName);
    bool Disclaimer();
    bool LoadRegistry();
    bool LoadOlx(bool extensionMode);
    // Whether to load the compiled extension file that the last start did not finish
    // loading: asks in the normal mode, tests it in a child process with "-x".
    bool LoadLeftOlx(bool extensionMode, const QString& note);
    bool ResetLua(bool extensionMode);
    bool InitialiseRegistries();
    int RunNormal(const KelCommandLine& commandLine);
    int RunExtensionManager();
    // After the compiled extension file failed to load or to install its functions: asks
    // whether to move the file out of the way, or, with offerStart, to start without it
    // this time (the default button then); true for the latter, with its functions
    // unregistered. The box says that the other choices end the program.
    bool OlxErrorBox(const QString& text, const orvane::Exception& exception, bool offerStart);
    QString AppFile(const QString& name) const;

    QString mDirectory;
    QString mOlxFile;
    // The compiled extension file's functions are in the registry.
    bool mOlxRegistered = false;
    std::unique_ptr<WspLuaRunNote> mLoadingNote;
};
