#include "mokoutputlines.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <iterator>

namespace {

bool Continuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The length of the line break that starts at p; 0 where none does.
std::size_t BreakAt(const char* p, const char* end)
{
    const auto at = [p, end](std::ptrdiff_t i) { return p + i < end ? static_cast<unsigned char>(p[i]) : 0u; };
    switch (at(0)) {
    case '\n':
    case '\v':
    case '\f':
        return 1;
    case '\r':
        return at(1) == '\n' ? 2 : 1;
    case 0xC2: // NEL
        return at(1) == 0x85 ? 2 : 0;
    case 0xE2: // U+2028, U+2029
        return at(1) == 0x80 && (at(2) == 0xA8 || at(2) == 0xA9) ? 3 : 0;
    case 0xEF: // U+FDD0, U+FDD1
        return at(1) == 0xB7 && (at(2) == 0x90 || at(2) == 0x91) ? 3 : 0;
    default:
        return 0;
    }
}

// Calls line(begin, size) for each line of the text; a break at its end starts no line.
template <class Line>
void ForEachLine(const char* text, std::size_t size, Line line)
{
    const char* end = text + size;
    const char* start = text;
    for (const char* p = text; p < end;) {
        // Most bytes start no break: printable ASCII and the middle of a character.
        const auto c = static_cast<unsigned char>(*p);
        if (c > '\r' && c < 0xC2) {
            ++p;
            continue;
        }
        const std::size_t length = BreakAt(p, end);
        if (length == 0) {
            ++p;
            continue;
        }
        line(start, std::size_t(p - start));
        p += length;
        start = p;
    }
    if (start < end)
        line(start, std::size_t(end - start));
}

QString ShownLine(const char* text, std::size_t size)
{
    std::size_t cut = size;
    qlonglong more = 0;
    // Fewer bytes than the bound are fewer characters too.
    if (size > std::size_t(MokOutputLines::msShownLineLength)) {
        int characters = 0;
        for (cut = 0; cut < size; ++cut) {
            if (Continuation(text[cut]))
                continue;
            if (characters == MokOutputLines::msShownLineLength)
                break;
            ++characters;
        }
        more = std::count_if(text + cut, text + size, [](char c) { return !Continuation(c); });
    }
    QString line = QString::fromUtf8(text, int(cut));
    line.replace(QChar(0), QChar(0x2400));
    if (more == 1)
        line += QStringLiteral("… 1 more character");
    else if (more > 1)
        line += QStringLiteral("… %1 more characters").arg(QLocale(QLocale::English).toString(more));
    return line;
}

} // namespace

MokOutputLines::MokOutputLines(int limit) : mLimit(qMax(1, limit)) {}

void MokOutputLines::Limit(int lines)
{
    mLimit = qMax(1, lines);
    Trim();
}

void MokOutputLines::Append(const char* utf8, std::size_t size)
{
    qint64 lines = 0;
    ForEachLine(utf8, size, [&lines](const char*, std::size_t) { ++lines; });
    const qint64 skip = qMax<qint64>(0, lines - mLimit);
    mHidden += skip;
    qint64 index = 0;
    ForEachLine(utf8, size, [&](const char* line, std::size_t length) {
        if (index++ >= skip)
            mLines.push_back(ShownLine(line, length));
    });
    Trim();
}

void MokOutputLines::Append(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    Append(utf8.constData(), std::size_t(utf8.size()));
}

void MokOutputLines::Append(MokOutputLines& other)
{
    // What went of other came after the lines here: they go too.
    if (other.mHidden > 0) {
        mHidden += qint64(mLines.size()) + other.mHidden;
        mLines.clear();
    }
    std::move(other.mLines.begin(), other.mLines.end(), std::back_inserter(mLines));
    other.mLines.clear();
    other.mHidden = 0;
    Trim();
}

QString MokOutputLines::Take()
{
    QStringList lines;
    lines.reserve(int(mLines.size()) + 1);
    if (mHidden > 0)
        lines.append(HiddenText(mHidden));
    std::move(mLines.begin(), mLines.end(), std::back_inserter(lines));
    mLines.clear();
    mHidden = 0;
    return lines.join(QLatin1Char('\n'));
}

QString MokOutputLines::HiddenText(qint64 lines)
{
    if (lines == 1)
        return QStringLiteral("… 1 line not shown");
    return QStringLiteral("… %1 lines not shown").arg(QLocale(QLocale::English).toString(lines));
}

void MokOutputLines::Trim()
{
    // The line that counts those that went takes a place of its own.
    const auto room = [this] { return std::size_t(mHidden > 0 && mLimit > 1 ? mLimit - 1 : mLimit); };
    while (mLines.size() > room()) {
        mLines.pop_front();
        ++mHidden;
    }
}
