/*
 * Reads an item's linked file into tokens, writes the item's value into a string and reads that
 * back, then lists where CompareSections finds the two apart. Each note carries the line in the
 * file. The differences are ordered by their place in the file, and stray tokens of one line are
 * merged into one note.
 */
#include "workspace/wsplinkedfile.h"

#include "mokrel/mokstyle.h"
#include "orvane/base/exception.h"
#include "orvane/base/tokendiff.h"
#include "orvane/base/tokenreader.h"
#include "orvane/base/tokenwriter.h"

#include <algorithm>

namespace {

orvane::TextTokens Tokens(orvane::TokenReader& reader)
{
    orvane::TextTokens tokens;
    for (orvane::TextToken token; orvane::GetTextToken(reader, token);)
        tokens.push_back(token);
    return tokens;
}

} // namespace

QStringList WspLinkedFileNotRead(const QString& file, const std::function<void(orvane::TokenWriter&)>& write)
{
    QStringList notes;
    orvane::TextTokens read;
    orvane::TextTokens written;
    int notUtf8 = 0;
    // Any orvane::Exception while reading or writing gives no notes at all, not even the UTF-8
    // one.
    try {
        orvane::TokenReader reader(MokStyle::LfnFromQStr(file));
        read = Tokens(reader);
        notUtf8 = reader.NotUtf8Line();
        orvane::TokenWriter writer(orvane::TokenWriter::String, MokStyle::LfnFromQStr(file));
        write(writer);
        orvane::TokenReader again(orvane::TokenReader::String, writer.Str());
        written = Tokens(again);
    } catch (const orvane::Exception&) {
        return notes;
    }
    if (notUtf8 > 0)
        notes << QStringLiteral("line %1: not UTF-8, first on this line").arg(notUtf8);
    std::vector<orvane::TokenDifference> differences = orvane::CompareSections(read, written);
    // The sort is stable, so differences at one read token keep the order CompareSections gave
    // them.
    std::stable_sort(differences.begin(), differences.end(),
                     [](const orvane::TokenDifference& a, const orvane::TokenDifference& b) { return a.mRead < b.mRead; });
    // This holds the line of the open run of stray tokens; 0 means no run is open.
    int strayLine = 0;
    for (const orvane::TokenDifference& difference : differences) {
        // What the write adds (a default) loses nothing of the file.
        // Nor do the attributes of the top marker: which type and name a file that a
        // batch export wrote gives there is the variable's own.
        if (difference.mKind == orvane::TokenDifference::Added || (difference.mRead == 0 && read.at(0).mToken.IsBegin()))
            continue;
        const orvane::TextToken& token = read.at(difference.mRead);
        const QString text = MokStyle::QStrFromStr(token.mText);
        if (!token.mToken.IsBegin()) {
            // Stray tokens of one line share a text.
            if (strayLine == token.mLine) {
                notes.last().replace(QLatin1String(": token \""), QLatin1String(": tokens \""));
                notes.last().insert(notes.last().size() - 1, QStringLiteral(" ") + text);
                continue;
            }
            strayLine = token.mLine;
            notes << QStringLiteral("line %1: token \"%2\"").arg(token.mLine).arg(text);
            continue;
        }
        // A section ends the run, so a later stray token on the same line opens a note of its own.
        strayLine = 0;
        QString note = QStringLiteral("line %1: section \"%2\"")
                           .arg(token.mLine)
                           .arg(MokStyle::QStrFromStr(token.mToken.StringValue()));
        // mOther indexes the other occurrence in read and is checked against read's size before
        // use.
        if (difference.mKind == orvane::TokenDifference::Twice && difference.mOther < read.size())
            note += QStringLiteral(" given twice, the one at line %1 is read").arg(read.at(difference.mOther).mLine);
        notes << note;
    }
    return notes;
}
