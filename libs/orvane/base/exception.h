#pragma once

#include <exception>
#include <string>

namespace orvane {

// The ids of the set containers' errors, which callers and stored scripts tell apart.
enum ExceptionId : unsigned int {
    IdNotMember = 60,            // an attributed set's element that is no member; its end iterator
    IdInvalidElement = 61,       // an element that the set refuses, or no index left
    IdOutOfRange = 62,           // an index or iterator beyond the elements
    IdWrongType = 63,            // an attribute or core member of the wrong type
    IdNoSymbolicName = 65,       // an index or clock without a name
    IdSymbolTableMismatch = 67,  // sets over different symbol tables
    IdTransOutOfRange = 69,      // an attributed transition set's end iterator
    IdUnknownLookup = 200,       // a timed generator's unknown state or transition; attributes
                                 // over another symbol table
};

// The one exception type of the core library and of every layer above it. Every other
// failure (I/O, parse errors, Lua errors, bad_alloc) is turned into it at a layer's edge.
class Exception : public std::exception {
public:
    Exception(const std::string& whoami, const std::string& message, unsigned int id = 0,
              bool mute = false);

    const std::string& Whoami() const { return mWhoami; }
    const std::string& Message() const { return mMessage; }
    unsigned int Id() const { return mId; }
    bool Mute() const { return mMute; }
    // The message as a zero-terminated text; may be empty.
    const char* MessageText() const { return mMessage.c_str(); }
    const char* what() const noexcept override { return mWhat.c_str(); }

private:
    std::string mWhoami;
    std::string mMessage;
    unsigned int mId;
    bool mMute;
    std::string mWhat;
};

} // namespace orvane
