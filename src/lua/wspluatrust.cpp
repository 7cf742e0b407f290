#include "lua/wspluatrust.h"

#include "gui/kelsettings.h"
#include "mokrel/mokprompt.h"

#include <QSettings>

namespace {
const char* const kKey = "trustedLuaCode";
const int kShownNames = 12;

void Store(const QString& key, const QString& value)
{
    QSettings settings;
    if (value.isEmpty())
        settings.remove(key);
    else
        settings.setValue(key, value);
    settings.sync();
}

// A warning with two buttons, the first accepting; safe is the default and escape button.
int Warn(const QString& text, const QString& informative, const QStringList& buttons, int safe)
{
    MokMessage message;
    message.mIcon = QMessageBox::Warning;
    message.mTitle = "Kelnora";
    message.mText = text;
    message.mInformative = informative;
    message.mButtons = buttons;
    message.mRoles = {QMessageBox::AcceptRole, QMessageBox::RejectRole};
    message.mDefault = safe;
    message.mEscape = safe;
    return MokPrompt::Ask(message);
}
} // namespace

const char* const WspLuaTrust::msRunningKey = "runningProjectLuaCode";

bool WspLuaTrust::Known(const QByteArray& hash)
{
    return QSettings().value(kKey).toStringList().contains(QString::fromLatin1(hash));
}

void WspLuaTrust::Remember(const QByteArray& hash)
{
    QStringList hashes = QSettings().value(kKey).toStringList();
    hashes.removeAll(QString::fromLatin1(hash));
    hashes.append(QString::fromLatin1(hash));
    while (hashes.size() > msKept)
        hashes.removeFirst();
    KelStoreSetting(kKey, hashes);
}

bool WspLuaTrust::Ask(const QString& project, const QStringList& functions)
{
    QStringList shown = functions.mid(0, kShownNames);
    if (functions.size() > kShownNames)
        shown.append(QString("and %1 more").arg(functions.size() - kShownNames));
    return Warn(QString("The project \"%1\" holds Lua code: %2.").arg(project, shown.join(", ")),
                "Lua code can read, change and delete your files and start programs. "
                "Run it only if you trust where the project came from. Code that does not "
                "run leaves its operations invalid until you reset the interpreter in the "
                "Lua console.",
                {"Run", "Do not run"}, 1) == 0;
}

bool WspLuaTrust::Unfinished(const QByteArray& hash)
{
    return !hash.isEmpty() && WspLuaRunNote::Left(msRunningKey) == QString::fromLatin1(hash);
}

bool WspLuaTrust::AskUnfinished(const QString& project)
{
    return Warn(QString("The last open of the project \"%1\" did not finish running its Lua code.").arg(project),
                "The code may loop or hang, or it ended the program. Open the project without running "
                "its code to look at it and mend it: its operations stay invalid until you reset the "
                "interpreter in the Lua console. Or try again to run it.",
                {"Open Without Running", "Try Again"}, 0) == 1;
}

WspLuaRunNote::WspLuaRunNote(const QString& key, const QString& value) : mKey(key)
{
    Store(mKey, value);
}

WspLuaRunNote::~WspLuaRunNote()
{
    if (!mKept)
        Store(mKey, QString());
}

QString WspLuaRunNote::Left(const QString& key)
{
    return QSettings().value(key).toString();
}
