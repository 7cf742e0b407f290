/*
 * Reads and writes the project's GuiState section through the token reader and writer. Read clears
 * the state first, turns the first +Trace+ or +Statistics+ option into true, keeps each nested
 * section whole as a note and records every other token as skipped. Write emits the set options,
 * then hands the notes to WspWriteKept.
 */
#include "kelwindowstate.h"

#include "orvane/base/tokenreader.h"
#include "orvane/base/tokenwriter.h"

namespace {

const std::string kLabel = "GuiState";
const std::string kTrace = "Trace";
const std::string kStatistics = "Statistics";

} // namespace

void KelWindowState::Read(orvane::TokenReader& reader)
{
    Clear();
    reader.ReadBegin(kLabel);
    while (!reader.Eos(kLabel)) {
        orvane::Token token;
        reader.Peek(token);
        if (token.IsBegin()) {
            const int line = reader.Line();
            mNotes.append(WspKeptNote(QStringLiteral("section"), line, 0, WspReadWhole(reader)));
            continue;
        }
        const int line = reader.Line();
        // A repeated +Trace+ finds its flag already true, so it becomes a skipped-token note
        // instead.
        bool* shown = !token.IsOption()                  ? nullptr
                      : token.StringValue() == kTrace      ? &mTrace
                      : token.StringValue() == kStatistics ? &mStatistics
                                                           : nullptr;
        reader.Get(token);
        if (shown && !*shown)
            *shown = true;
        else
            mNotes.append(WspSkippedToken(token, line));
    }
    reader.ReadEnd(kLabel);
}

void KelWindowState::Write(orvane::TokenWriter& writer) const
{
    writer.WriteBegin(kLabel);
    if (mTrace)
        writer.WriteOption(kTrace);
    if (mStatistics)
        writer.WriteOption(kStatistics);
    WspWriteKept(writer, mNotes, 0);
    writer.WriteEnd(kLabel);
}
