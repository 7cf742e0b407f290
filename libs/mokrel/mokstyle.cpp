/*
 * Keeps the widget library's process-wide style state (configuration text, user types, palette,
 * default pen and brush) and the conversions shared by the widgets. ReadFile parses the token file
 * into locals and assigns the statics only after the closing tag has been read, so an exception
 * thrown part-way leaves the previous configuration in place. Each read starts the palette from
 * its defaults, so entries the file does not name are reset. The remaining functions are
 * stateless: UTF-8 and local file-name conversion, name checks, time values with reserved
 * extremes, colour blending, and text geometry in the application font.
 */
#include "mokstyle.h"

#include <QGuiApplication>
#include <QScreen>

#include "mokorvanelogger.h"

#include "luaorvane/luastate.h"
#include "orvane/base/consoleout.h"
#include "orvane/base/exception.h"
#include "orvane/base/tokenreader.h"

#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>

#include <array>
#include <climits>

QString MokStyle::mLicenseText;
QString MokStyle::mConfigName;
QStringList MokStyle::mUserTypes;
QPen* MokStyle::mpDefaultPen = nullptr;
QBrush* MokStyle::mpDefaultBrush = nullptr;

namespace {

const int kPaletteSize = 10;
using Palette = std::array<QColor, kPaletteSize>;
const Palette kDefaultPalette = {
    QColor(0, 0, 0),       QColor(230, 230, 230), QColor(200, 200, 255), QColor(160, 160, 160),
    QColor(255, 255, 180), QColor(255, 120, 120), QColor(120, 220, 120), QColor(80, 120, 200),
    QColor(255, 200, 80),  QColor(255, 255, 255)};
Palette gPalette = kDefaultPalette;

// Declared [[noreturn]] so that callers need no return after it; the reader's file position is
// appended to the message.
[[noreturn]] void ConfigError(orvane::TokenReader& tr, const std::string& message)
{
    throw orvane::Exception("MokStyle::ReadFile", message + " " + tr.FileLine(), 50);
}

// The token is peeked first so that one which is not an integer is reported as "<what> expected"
// at its position. The bounds are inclusive.
long long ReadNumber(orvane::TokenReader& tr, long long low, long long high, const char* what)
{
    orvane::Token next;
    tr.Peek(next);
    if (!next.IsInteger())
        ConfigError(tr, std::string(what) + " expected");
    long long value = tr.ReadInteger();
    if (value < low || value > high)
        ConfigError(tr, std::string(what) + " out of range");
    return value;
}

QString ReadText(orvane::TokenReader& tr, const std::string& label)
{
    tr.ReadBegin(label);
    QString text = MokStyle::QStrFromStr(tr.ReadString());
    tr.ReadEnd(label);
    return text;
}

} // namespace

void MokStyle::Initialise()
{
    // Each object is allocated only once, however often this runs, and is not freed here.
    if (!mpDefaultPen)
        mpDefaultPen = new QPen(Qt::black, 1.0);
    if (!mpDefaultBrush)
        mpDefaultBrush = new QBrush(Qt::white);
    // Called only so that the logger gets created; the returned value is not needed.
    MokOrvaneLogger::G();
}

void MokStyle::ReadFile(const QString& fileName)
{
    orvane::TokenReader tr(LfnFromQStr(fileName));
    tr.ReadBegin("MokConfig");
    QString name;
    QString license;
    QStringList userTypes;
    Palette palette = kDefaultPalette;
    while (!tr.Eos("MokConfig")) {
        orvane::Token next;
        tr.Peek(next);
        if (next.IsBegin("ConfigName")) {
            name = ReadText(tr, "ConfigName");
        } else if (next.IsBegin("LicenseText")) {
            license = ReadText(tr, "LicenseText");
        } else if (next.IsBegin("Palette")) {
            tr.ReadBegin("Palette");
            while (!tr.Eos("Palette")) {
                // Entries come in groups of four. For example, "5 255 0 0" sets entry 5 to red. If
                // the count is not a multiple of four, the end tag is peeked where a component is
                // expected, and that throws "colour component expected".
                int index = int(ReadNumber(tr, 0, kPaletteSize - 1, "palette index"));
                int red = int(ReadNumber(tr, 0, 255, "colour component"));
                int green = int(ReadNumber(tr, 0, 255, "colour component"));
                int blue = int(ReadNumber(tr, 0, 255, "colour component"));
                palette[std::size_t(index)] = QColor(red, green, blue);
            }
            tr.ReadEnd("Palette");
        } else if (next.IsBegin("UserTypes")) {
            // A later UserTypes section replaces an earlier one instead of adding to it; a later
            // ConfigName or LicenseText likewise overrides an earlier one.
            userTypes.clear();
            tr.ReadBegin("UserTypes");
            while (!tr.Eos("UserTypes"))
                userTypes.append(QStrFromStr(tr.ReadString()));
            tr.ReadEnd("UserTypes");
        } else if (next.IsBegin()) {
            // The begin tag of an unknown section is consumed, and its name is handed to ReadEnd
            // to close the section.
            tr.Get(next);
            tr.ReadEnd(next.StringValue());
        } else {
            ConfigError(tr, "section expected");
        }
    }
    tr.ReadEnd("MokConfig");
    mConfigName = name;
    mLicenseText = license;
    // removeDuplicates keeps the first occurrence, so the configured order is preserved.
    userTypes.removeDuplicates();
    mUserTypes = userTypes;
    gPalette = palette;
}

QString MokStyle::QStrFromStr(const std::string& text)
{
    return QString::fromUtf8(text.data(), int(text.size()));
}

std::string MokStyle::StrFromQStr(const QString& text)
{
    return text.toUtf8().toStdString();
}

std::string MokStyle::LfnFromQStr(const QString& fileName)
{
    // Uses Qt's local file-name encoding, which is what the core library's file functions take.
    return QFile::encodeName(fileName).toStdString();
}

QString MokStyle::QStrFromLfn(const std::string& fileName)
{
    return QFile::decodeName(QByteArray::fromStdString(fileName));
}

bool MokStyle::ValidSymbol(const QString& name)
{
    return orvane::LuaState::ValidName(StrFromQStr(name));
}

bool MokStyle::ValidName(const QString& name)
{
    // By hand: a pool asks it for each record it reads, and a pattern's match is far dearer.
    for (int i = 0; i < name.size(); ++i) {
        const ushort c = name.at(i).unicode();
        const bool start = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        // At index 0 only a letter or underscore passes; later a digit also passes. For example,
        // "_a1" passes, while "1a" and "a-b" fail, as does any non-ASCII code unit. The empty name
        // fails after the loop.
        if (!start && (i == 0 || c < '0' || c > '9'))
            return false;
    }
    return !name.isEmpty();
}

QSize MokStyle::WithinScreen(const QSize& size)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Available 1920×1040 bounds the size to 1728×936. Without a primary screen the size is
    // returned unchanged.
    return screen ? size.boundedTo(screen->availableSize() * 0.9) : size;
}

QString MokStyle::NameRule()
{
    return QStrFromStr(orvane::LuaState::NameRule());
}

QString MokStyle::UniqueSymbol(const QString& base, const std::function<bool(const QString&)>& taken)
{
    QString name = base;
    // Example: if "x" and "x_1" are taken, the result is "x_2". The suffix is always added to
    // base, never to a previous candidate.
    for (int n = 1; taken(name); ++n)
        name = QStringLiteral("%1_%2").arg(base).arg(n);
    return name;
}

QColor MokStyle::Color(int index)
{
    // An out-of-range index falls back to entry 0 instead of failing.
    if (index < 0 || index >= kPaletteSize)
        return gPalette[0];
    return gPalette[std::size_t(index)];
}

QColor MokStyle::ColorTaint(const QColor& base, const QColor& tint, qreal factor)
{
    factor = qBound<qreal>(0.0, factor, 1.0);
    // A linear blend, rounded to nearest, with the factor clamped to [0, 1]. For example, base 0,
    // tint 255 and factor 0.5 give int(127.5 + 0.5) = 128. Alpha is blended as well.
    auto mix = [factor](int a, int b) { return int(a + (b - a) * factor + 0.5); };
    return QColor(mix(base.red(), tint.red()), mix(base.green(), tint.green()),
                  mix(base.blue(), tint.blue()), mix(base.alpha(), tint.alpha()));
}

int MokStyle::OtuFromQStr(const QString& text, bool* ok)
{
    QString t = text.trimmed();
    // "inf" and "-inf" map to INT_MAX and INT_MIN + 1. INT_MIN is the value that QStrFromOtu shows
    // as "undef", and "undef" is not parsed back: it gives 0 with ok set to false.
    if (t == QLatin1String("inf")) {
        if (ok)
            *ok = true;
        return INT_MAX;
    }
    if (t == QLatin1String("-inf")) {
        if (ok)
            *ok = true;
        return INT_MIN + 1;
    }
    bool good = false;
    int value = t.toInt(&good);
    if (ok)
        *ok = good;
    // Text that is not a number gives 0 with ok set to false, so callers must check ok to tell it
    // apart from a real 0.
    return good ? value : 0;
}

QString MokStyle::QStrFromOtu(int time)
{
    if (time == INT_MAX)
        return QStringLiteral("inf");
    if (time == INT_MIN)
        return QStringLiteral("undef");
    if (time == INT_MIN + 1)
        return QStringLiteral("-inf");
    return QString::number(time);
}

QRectF MokStyle::TextCP(const QString& text, const QPointF& p)
{
    QFontMetricsF metrics(QGuiApplication::font());
    QRectF box = metrics.boundingRect(text);
    box.moveCenter(p);
    return box;
}

QPainterPath MokStyle::TextCP(const QString& text, const QPointF& p, bool)
{
    QFontMetricsF metrics(QGuiApplication::font());
    QRectF box = metrics.boundingRect(text);
    QPainterPath path;
    // The baseline is placed (ascent − descent) / 2 below p, which centres the glyph band on p.
    // With ascent 12 and descent 4, it lies 4 below p. The bool only selects this overload.
    path.addText(p.x() - box.width() / 2, p.y() + metrics.ascent() / 2 - metrics.descent() / 2,
                 QGuiApplication::font(), text);
    return path;
}

QPainterPath MokStyle::TextLL(const QString& text, const QPointF& p)
{
    QPainterPath path;
    // addText takes p as the left end of the baseline.
    path.addText(p, QGuiApplication::font(), text);
    return path;
}

void MokStyle::OrvaneBreakSet()
{
    orvane::BreakSet();
}

void MokStyle::OrvaneBreakClr()
{
    orvane::BreakClr();
}
