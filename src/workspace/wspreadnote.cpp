#include "workspace/wspreadnote.h"

#include "mokrel/mokstyle.h"
#include "orvane/base/tokenreader.h"
#include "orvane/base/tokenwriter.h"

#include <map>

const char* const kWspKeptOutcome = "not read; a save writes it back as it was";
const char* const kWspSkippedOutcome = "skipped; a save drops it";

QString WspReadNote::Text() const
{
    return QStringLiteral("line %1: %2 \"%3\": %4").arg(mLine).arg(mKind, mName, mOutcome);
}

WspReadToken WspGetToken(orvane::TokenReader& reader)
{
    WspReadToken token;
    reader.Get(token.mToken);
    token.mText = std::string(reader.Text());
    return token;
}

WspReadNote WspKeptNote(const QString& kind, int line, int place, WspReadTokens tokens)
{
    WspReadNote note;
    note.mKind = kind;
    note.mLine = line;
    note.mPlace = place;
    note.mOutcome = QString::fromLatin1(kWspKeptOutcome);
    const bool named = kind != QLatin1String("section") && tokens.size() > 1 && tokens.at(1).mToken.IsString();
    note.mName = MokStyle::QStrFromStr(tokens.at(named ? 1 : 0).mToken.StringValue());
    note.mTokens = std::move(tokens);
    return note;
}

WspReadNote WspSkippedToken(const orvane::Token& token, int line)
{
    WspReadNote note;
    note.mKind = QStringLiteral("token");
    note.mName = MokStyle::QStrFromStr(token.Str());
    note.mLine = line;
    note.mOutcome = QString::fromLatin1(kWspSkippedOutcome);
    return note;
}

WspReadTokens WspReadWhole(orvane::TokenReader& reader)
{
    WspReadTokens tokens;
    const int level = reader.Level();
    do {
        tokens.push_back(WspGetToken(reader));
    } while (reader.Level() > level);
    return tokens;
}

void WspWriteTokens(orvane::TokenWriter& writer, const WspReadTokens& tokens)
{
    for (const WspReadToken& token : tokens) {
        const bool marker = token.mToken.IsBegin() || token.mToken.IsEnd();
        // At the level where the tokens begin.
        if (marker)
            writer.WriteString("\n");
        writer.WriteText(token.mText);
        if (marker)
            writer.WriteString("\n");
    }
}

void WspWriteKept(orvane::TokenWriter& writer, const WspReadNotes& notes, int place)
{
    for (const WspReadNote& note : notes)
        if (note.Kept() && note.mPlace == place)
            WspWriteTokens(writer, note.mTokens);
}

WspReadNotes WspReadChecked(orvane::TokenReader& reader, const std::function<void()>& read,
                            const std::function<void(orvane::TokenWriter&)>& write, const QString& outcome, int place)
{
    const orvane::TokenReader::Position start = reader.Tell();
    read();
    const orvane::TokenReader::Position end = reader.Tell();
    orvane::TokenWriter writer(orvane::TokenWriter::String);
    write(writer);
    std::map<std::string, int> written;
    // The tokens right inside the section, by their text.
    std::map<std::string, int> inside;
    orvane::TokenReader again(orvane::TokenReader::String, writer.Str());
    orvane::Token token;
    while (again.Get(token)) {
        if (token.IsBegin())
            ++written[token.StringValue()];
        else if (!token.IsEnd() && again.Level() == 1)
            ++inside[token.Str()];
    }
    const bool wrote = !writer.Str().empty();
    // The tokens read once more, with their lines: the outermost section of a label that
    // the write gives fewer times is kept, with what it holds; a token right inside the
    // section that the write does not give again is named as skipped.
    WspReadNotes notes;
    reader.Seek(start);
    int level = 0;
    int keptLevel = 0;
    int keptLine = 0;
    bool carries = false;
    WspReadTokens kept;
    while (reader.Consumed() < end.mConsumed) {
        // Peeked first: the line of the token itself.
        reader.Peek(token);
        const int line = reader.Line();
        reader.Get(token);
        const std::string text(reader.Text());
        if (token.IsBegin()) {
            ++level;
            // The section itself is the owner's, whatever label its write gives it.
            if (level > 1 && kept.empty() && written[token.StringValue()]-- <= 0) {
                keptLevel = level;
                keptLine = line;
            }
        }
        if (wrote && level == 1 && !token.IsBegin() && !token.IsEnd() && inside[token.Str()]-- <= 0)
            notes.append(WspSkippedToken(token, line));
        if (keptLevel > 0) {
            kept.push_back({token, text});
            if (!token.IsBegin() && !token.IsEnd() && !(token.IsString() && token.StringValue().empty()))
                carries = true;
        }
        if (token.IsEnd() && level-- == keptLevel && keptLevel > 0) {
            // A section of nothing but markers and empty strings carries nothing a save could lose.
            if (carries) {
                WspReadNote note = WspKeptNote(QStringLiteral("section"), keptLine, place, std::move(kept));
                note.mOutcome = outcome;
                notes.append(note);
            }
            kept.clear();
            keptLevel = 0;
            carries = false;
        }
    }
    reader.Seek(end);
    return notes;
}
