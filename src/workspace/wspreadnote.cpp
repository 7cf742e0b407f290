#include "workspace/wspreadnote.h"

#include "mokrel/mokstyle.h"
#include "orvane/base/tokenreader.h"
#include "orvane/base/tokenwriter.h"

const char* const kWspKeptOutcome = "not read; a save writes it back as it was";
const char* const kWspSkippedOutcome = "skipped; a save drops it";

QString WspReadNote::Text() const
{
    return QStringLiteral("line %1: %2 \"%3\": %4").arg(mLine).arg(mKind, mName, mOutcome);
}

WspReadNote WspKeptNote(const QString& kind, int line, int place, std::vector<orvane::Token> tokens)
{
    WspReadNote note;
    note.mKind = kind;
    note.mLine = line;
    note.mPlace = place;
    note.mOutcome = QString::fromLatin1(kWspKeptOutcome);
    const bool named = kind != QLatin1String("section") && tokens.size() > 1 && tokens.at(1).IsString();
    note.mName = MokStyle::QStrFromStr(tokens.at(named ? 1 : 0).StringValue());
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

std::vector<orvane::Token> WspReadWhole(orvane::TokenReader& reader)
{
    std::vector<orvane::Token> tokens;
    const int level = reader.Level();
    orvane::Token token;
    do {
        reader.Get(token);
        tokens.push_back(token);
    } while (reader.Level() > level);
    return tokens;
}

void WspWriteKept(orvane::TokenWriter& writer, const WspReadNotes& notes, int place)
{
    for (const WspReadNote& note : notes)
        if (note.Kept() && note.mPlace == place)
            for (const orvane::Token& token : note.mTokens)
                writer.Write(token);
}
