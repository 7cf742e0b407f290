#pragma once

// What every fuzz target checks beyond "no crash". A failed check aborts, which libFuzzer
// reports as a finding; an exception other than orvane::Exception leaving a reader ends the
// run as well (libFuzzer reports it as a deadly signal).
#include "orvane/base/exception.h"
#include "orvane/base/type.h"
#include "orvane/sets/symboltable.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#define FUZZ_CHECK(condition)                                                                     \
    do {                                                                                          \
        if (!(condition)) {                                                                       \
            std::fprintf(stderr, "check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__);   \
            std::abort();                                                                         \
        }                                                                                         \
    } while (0)

inline std::string FuzzText(const std::uint8_t* data, std::size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Writes the input to a file of this process's own, for the readers that take a file name.
inline std::string FuzzFile(const std::uint8_t* data, std::size_t size, const std::string& suffix)
{
    const std::string file = "/tmp/kelnora-fuzz-" + std::to_string(::getpid()) + suffix;
    std::FILE* out = std::fopen(file.c_str(), "wb");
    FUZZ_CHECK(out);
    FUZZ_CHECK(std::fwrite(data, 1, size, out) == size);
    std::fclose(out);
    return file;
}

// Two texts that a round trip wrote must be equal; both are shown when they are not.
inline void CheckSameText(const std::string& written, const std::string& again)
{
    if (again != written) {
        std::fprintf(stderr, "text changed on the second round:\n%s\n----\n%s\n", written.c_str(), again.c_str());
        std::abort();
    }
}

// Reads first from the input. When that succeeds, what first writes must read into second
// without an error, equal to first, and write the same text again.
inline void CheckRoundTrip(orvane::Type& first, orvane::Type& second, const std::string& input)
{
    try {
        first.FromString(input);
    } catch (const orvane::Exception&) {
        return;
    }
    const std::string written = first.ToString();
    try {
        second.FromString(written);
    } catch (const orvane::Exception& exception) {
        std::fprintf(stderr, "written text does not read back: %s\n%s\n", exception.what(), written.c_str());
        std::abort();
    }
    CheckSameText(written, second.ToString());
    FUZZ_CHECK(first.Equal(second));
}

// The round trip for objects that name their members in a symbol table: both get a private
// one (through attach), so that a long run does not fill the global table.
template <class T, class Attach>
void CheckRoundTripWithSymbols(const std::string& input, Attach attach)
{
    orvane::SymbolTable symbols;
    T first, second;
    attach(first, symbols);
    attach(second, symbols);
    CheckRoundTrip(first, second, input);
}
