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
            // A section of a later version: skipped with all it holds.
            reader.ReadBegin(token.StringValue());
            reader.ReadEnd(token.StringValue());
            continue;
        }
        if (token.IsOption() && token.StringValue() == kTrace)
            mTrace = true;
        else if (token.IsOption() && token.StringValue() == kStatistics)
            mStatistics = true;
        reader.Get(token);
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
    writer.WriteEnd(kLabel);
}
