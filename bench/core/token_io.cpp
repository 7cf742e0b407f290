// Writes and reads a generated token file and prints the throughput of both beside a
// plain copy of the same bytes with standard streams.
//   token_io [megabytes] [directory]     (default 64 MiB in /tmp)

#include "orvane/base/tokenreader.h"
#include "orvane/base/tokenwriter.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace orvane;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// One record looks like a generator's transition relation: a section with a name
// attribute, rows of strings and integers, and an option.
void WriteRecord(TokenWriter& tw, long record)
{
    Token begin;
    begin.SetBegin("Record");
    begin.InsAttributeString("name", "rec" + std::to_string(record));
    tw.Write(begin);
    tw.WriteOption(record % 2 ? "Plant" : "Supervisor");
    tw.WriteBegin("TransRel");
    for (int i = 0; i < 20; ++i) {
        tw.WriteString("state_" + std::to_string(i));
        tw.WriteString(i % 3 ? "event" : "a longer \"quoted\" event");
        tw.WriteInteger(record * 20 + i);
        tw.WriteString("\n");
    }
    tw.WriteEnd("TransRel");
    tw.WriteEnd("Record");
}

} // namespace

int main(int argc, char** argv)
{
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 64.0;
    const std::string dir = argc > 2 ? argv[2] : "/tmp";
    const std::string file = dir + "/kelnora_token_io.otx";
    const std::string copy = dir + "/kelnora_token_io.copy";
    const std::size_t target = std::size_t(megabytes * 1024 * 1024);

    auto start = Clock::now();
    long records = 0;
    {
        TokenWriter tw(file);
        tw.WriteBegin("Bench");
        // Estimate the size from one record so the loop needs no file size queries.
        TokenWriter probe(TokenWriter::String);
        WriteRecord(probe, 1000000);
        const std::size_t recordSize = probe.Str().size();
        for (; std::size_t(records) * recordSize < target; ++records)
            WriteRecord(tw, records);
        tw.WriteEnd("Bench");
        tw.Close();
    }
    const double writeTime = Seconds(start);
    std::ifstream sizeProbe(file, std::ios::binary | std::ios::ate);
    const double size = double(sizeProbe.tellg()) / (1024 * 1024);

    start = Clock::now();
    long tokens = 0;
    {
        TokenReader tr(file);
        tr.ReadBegin("Bench");
        while (!tr.Eos("Bench")) {
            tr.ReadBegin("Record");
            tr.ReadOption();
            tr.ReadBegin("TransRel");
            while (!tr.Eos("TransRel")) {
                tr.ReadString();
                tr.ReadString();
                tr.ReadInteger();
                tokens += 3;
            }
            tr.ReadEnd("TransRel");
            tr.ReadEnd("Record");
        }
        tr.ReadEnd("Bench");
    }
    const double readTime = Seconds(start);

    start = Clock::now();
    std::vector<char> buffer(1 << 20);
    {
        std::ifstream in(file, std::ios::binary);
        std::ofstream out(copy, std::ios::binary);
        while (in.read(buffer.data(), std::streamsize(buffer.size())) || in.gcount() > 0)
            out.write(buffer.data(), in.gcount());
    }
    const double copyTime = Seconds(start);
    start = Clock::now();
    {
        std::ifstream in(file, std::ios::binary);
        while (in.read(buffer.data(), std::streamsize(buffer.size())) || in.gcount() > 0) {
        }
    }
    const double plainReadTime = Seconds(start);
    if (!std::getenv("KEEP")) std::remove(file.c_str());
    std::remove(copy.c_str());

    std::printf("file: %.1f MiB, %ld records, %ld tokens read\n", size, records, tokens);
    std::printf("write: %7.1f MB/s (%.3f s)   plain ofstream copy: %7.1f MB/s (%.3f s)\n",
                size / writeTime, writeTime, size / copyTime, copyTime);
    std::printf("read:  %7.1f MB/s (%.3f s)   plain ifstream read: %7.1f MB/s (%.3f s)\n",
                size / readTime, readTime, size / plainReadTime, plainReadTime);
    return 0;
}
