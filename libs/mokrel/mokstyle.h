#pragma once

#include <QBrush>
#include <QColor>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

// The widget library's style: its configuration, palette, text outlines, default pen and
// brush, the break request, and the conversions between Qt strings, standard strings,
// local file names and time values.
//
// The configuration file "mokconfig.txt" is a token file:
//   <MokConfig>
//   <ConfigName> "name" </ConfigName>
//   <LicenseText> "notice shown with the disclaimer" </LicenseText>
//   <Palette> index red green blue ... </Palette>      (index 0 to 9, components 0 to 255)
//   <UserTypes> "Generator" "Alphabet" ... </UserTypes> (the types users make variables of)
//   </MokConfig>
// Subsections may come in any order and may be left out; unknown ones are skipped.
class MokStyle {
public:
    // Sets up the default pen and brush and the console logger (GUI thread).
    static void Initialise();
    // Reads the configuration file. Throws orvane::Exception when it is missing or
    // malformed, and then leaves the configuration as it was.
    static void ReadFile(const QString& fileName);

    static QString QStrFromStr(const std::string& text);
    static std::string StrFromQStr(const QString& text);
    // A file name in the local form handed to the core library.
    static std::string LfnFromQStr(const QString& fileName);
    // A file name the core library gives back, in the program's form.
    static QString QStrFromLfn(const std::string& fileName);
    // A name usable as a symbol: [A-Za-z_][A-Za-z0-9_]* and not a Lua keyword.
    static bool ValidSymbol(const QString& name);
    // The shape alone: [A-Za-z_][A-Za-z0-9_]*, keywords included.
    static bool ValidName(const QString& name);
    // The size bounded to most of the primary screen's available area.
    static QSize WithinScreen(const QSize& size);
    // The rule of names, for messages that refuse one.
    static QString NameRule();
    // base when it is not taken, else the first of base_1, base_2, ... that is not.
    static QString UniqueSymbol(const QString& base, const std::function<bool(const QString&)>& taken);

    // Palette: 1 neutral, 3 disabled, 5 error or disabled event, 6 ready or enabled,
    // 7 charts and time, 8 waiting.
    static QColor Color(int index);
    static QColor ColorTaint(const QColor& base, const QColor& tint, qreal factor);

    // Time values: whole numbers of time units, "inf" for the unbounded one.
    static int OtuFromQStr(const QString& text, bool* ok = nullptr);
    static QString QStrFromOtu(int time);

    // Extent and outline of a text placed with its centre at p, or with its lower left at p.
    static QRectF TextCP(const QString& text, const QPointF& p);
    static QPainterPath TextCP(const QString& text, const QPointF& p, bool asPath);
    static QPainterPath TextLL(const QString& text, const QPointF& p);

    static void OrvaneBreakSet();
    static void OrvaneBreakClr();

    static QString mLicenseText;
    static QString mConfigName;
    static QStringList mUserTypes;
    static QPen* mpDefaultPen;
    static QBrush* mpDefaultBrush;
};
