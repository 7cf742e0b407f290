#pragma once

#include <QString>

#include <cstddef>
#include <deque>

// Output text as the Lua console's transcript lays it out, and a store of it bounded by the
// transcript's length. A text document starts a new line at LF, CR (CR LF once), VT, FF,
// NEL, U+2028 and U+2029, and at its frame marks U+FDD0 and U+FDD1: each starts a line
// here too, so that every line the transcript would lay out counts toward the bound. A line
// longer than msShownLineLength characters (code points) is cut, with how many are left
// out: a text edit lays out a line as a whole, and one of millions of characters would keep
// the window busy for minutes. A NUL shows as "␀". Beyond the bound the oldest lines go,
// and the first line kept says how many went.
class MokOutputLines {
public:
    static constexpr int msShownLineLength = 1000;

    explicit MokOutputLines(int limit);

    void Limit(int lines);
    int Limit() const { return mLimit; }

    // Adds the lines of UTF-8 text; a line break at its end ends its last line. Of a text
    // of millions of lines only those that stay are made.
    void Append(const char* utf8, std::size_t size);
    void Append(const QString& text);
    // Adds what other holds, its count of lines that went included, and empties it.
    void Append(MokOutputLines& other);
    bool IsEmpty() const { return mLines.empty() && mHidden == 0; }
    // The line that counts the lines that went, if any went, then the lines kept, joined
    // by line feeds; the store is empty afterwards.
    QString Take();

    // "… 1 line not shown", "… 12,345 lines not shown".
    static QString HiddenText(qint64 lines);

private:
    void Trim();

    std::deque<QString> mLines;
    qint64 mHidden = 0;
    int mLimit;
};
