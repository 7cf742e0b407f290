#pragma once

#include "workspace/wspreadnote.h"

namespace orvane {
class TokenReader;
class TokenWriter;
}

// The project's "GuiState" section: which of the simulator's own windows are open, as the
// options +Trace+ and +Statistics+. Reading passes over the tokens a later version adds,
// and keeps its sections, which writing puts back.
struct KelWindowState {
    bool mTrace = false;
    bool mStatistics = false;
    WspReadNotes mNotes;

    void Clear() { *this = KelWindowState(); }
    const WspReadNotes& ReadNotes() const { return mNotes; }
    void Read(orvane::TokenReader& reader);
    void Write(orvane::TokenWriter& writer) const;
};
