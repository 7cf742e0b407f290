#include "mokstyle.h"

#include "orvane/base/consoleout.h"

#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSet>

#include <climits>

QString MokStyle::mLicenseText;
QString MokStyle::mConfigName;
QPen* MokStyle::mpDefaultPen = nullptr;
QBrush* MokStyle::mpDefaultBrush = nullptr;

namespace {

QColor gPalette[10] = {
    QColor(0, 0, 0),       QColor(230, 230, 230), QColor(200, 200, 255), QColor(160, 160, 160),
    QColor(255, 255, 180), QColor(255, 120, 120), QColor(120, 220, 120), QColor(80, 120, 200),
    QColor(255, 200, 80),  QColor(255, 255, 255)};

} // namespace

void MokStyle::Initialise()
{
    if (!mpDefaultPen)
        mpDefaultPen = new QPen(Qt::black, 1.0);
    if (!mpDefaultBrush)
        mpDefaultBrush = new QBrush(Qt::white);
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
    return QFile::encodeName(fileName).toStdString();
}

bool MokStyle::ValidSymbol(const QString& name)
{
    static const QRegularExpression symbol(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    static const QSet<QString> keywords = {
        "and", "break", "do", "else", "elseif", "end", "false", "for", "function", "if", "in",
        "local", "nil", "not", "or", "repeat", "return", "then", "true", "until", "while"};
    return symbol.match(name).hasMatch() && !keywords.contains(name);
}

QColor MokStyle::Color(int index)
{
    if (index < 0 || index >= int(sizeof(gPalette) / sizeof(gPalette[0])))
        return gPalette[0];
    return gPalette[index];
}

QColor MokStyle::ColorTaint(const QColor& base, const QColor& tint, qreal factor)
{
    factor = qBound<qreal>(0.0, factor, 1.0);
    auto mix = [factor](int a, int b) { return int(a + (b - a) * factor + 0.5); };
    return QColor(mix(base.red(), tint.red()), mix(base.green(), tint.green()),
                  mix(base.blue(), tint.blue()), mix(base.alpha(), tint.alpha()));
}

int MokStyle::OtuFromQStr(const QString& text, bool* ok)
{
    QString t = text.trimmed();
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
    path.addText(p.x() - box.width() / 2, p.y() + metrics.ascent() / 2 - metrics.descent() / 2,
                 QGuiApplication::font(), text);
    return path;
}

QPainterPath MokStyle::TextLL(const QString& text, const QPointF& p)
{
    QPainterPath path;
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

QString MokStyle::PluginsString()
{
    return QStringLiteral("generator, alphabet, luafunction");
}
