#pragma once

namespace orvane {
class TokenReader;
class TokenWriter;
}

// The project's "GuiState" section: which of the simulator's own windows are open, as the
// options +Trace+ and +Statistics+. Reading passes over what a later version adds.
struct KelWindowState {
    bool mTrace = false;
    bool mStatistics = false;

    void Clear() { *this = KelWindowState(); }
    void Read(orvane::TokenReader& reader);
    void Write(orvane::TokenWriter& writer) const;
};
