#pragma once

#include "workspace/wspreadnote.h"

namespace orvane {
class TokenReader;
class TokenWriter;
}

// The project's "GuiState" section: which of the simulator's own windows are open, as the
// options +Trace+ and +Statistics+. Reading keeps the sections a later version adds, which
// writing puts back, and names every other token it passes over (an option twice too).
struct KelWindowState {
    bool mTrace = false;
    bool mStatistics = false;
    WspReadNotes mNotes;

    void Clear() { *this = KelWindowState(); }
    const WspReadNotes& ReadNotes() const { return mNotes; }
    void Read(orvane::TokenReader& reader);
    void Write(orvane::TokenWriter& writer) const;
};
