#include "lua/wspluatrust.h"

#include "gui/kelsettings.h"
#include "mokrel/mokprompt.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QSysInfo>

namespace {
const char* const kKey = "trustedLuaCode";
const int kShownNames = 12;

// The key beside a note that names the program which runs the noted code while it does.
const char* const kProcessSuffix = "Process";

// A running program: its host, its process id and when it started (the kernel's start
// time, so that a later program that got the same id is another one); empty when that
// process does not run.
QString ProcessMark(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return QString();
    // The name in parentheses may hold blanks: the fields are counted after it; the start
    // time is field 22, the 20th after the name.
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20)
        return QString();
    return QStringLiteral("%1 %2 %3").arg(QSysInfo::machineHostName()).arg(pid).arg(QString::fromLatin1(fields[19]));
}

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
    Store(mKey + kProcessSuffix, ProcessMark(QCoreApplication::applicationPid()));
    Store(mKey, value);
}

WspLuaRunNote::~WspLuaRunNote()
{
    if (!mKept)
        Store(mKey, QString());
    Store(mKey + kProcessSuffix, QString());
}

void WspLuaRunNote::Keep()
{
    mKept = true;
    // Left as a note of its own: the run is over, even while this program goes on.
    Store(mKey + kProcessSuffix, QString());
}

QString WspLuaRunNote::Left(const QString& key)
{
    QSettings settings;
    const QString process = settings.value(key + kProcessSuffix).toString();
    const QString own = ProcessMark(QCoreApplication::applicationPid());
    // Another program that runs now wrote it: its run may still be going on well.
    if (!process.isEmpty() && process != own && process == ProcessMark(process.section(' ', 1, 1).toLongLong()))
        return QString();
    return settings.value(key).toString();
}
