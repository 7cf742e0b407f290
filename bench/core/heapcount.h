#pragma once

// Counting the memory that a structure holds, the same way for every library a benchmark
// compares: the growth of the C library's heap in use, in a fresh process of the benchmark.
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <vector>

namespace orvane {

// The bytes of the C library's heap in use: every chunk that malloc or operator new handed
// out, with the unused capacity of vectors and the allocator's own header of each chunk.
// A library that allocates with malloc directly counts as well as one that uses new;
// memory that a library maps from the system by itself is not seen.
inline std::size_t HeapBytes()
{
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

// What this program prints when it runs again with the given arguments (its name first),
// empty when it fails. A count made there starts from a heap that nothing has used before: no freed
// memory that an earlier measurement left in a library's cache is reused and missed.
inline std::string RunFresh(const std::vector<std::string>& args)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return {};
    }
    if (child == 0) {
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        ::execv("/proc/self/exe", argv.data());
        ::_exit(1);
    }
    ::close(fds[1]);
    std::string out;
    char text[256];
    for (ssize_t n; (n = ::read(fds[0], text, sizeof text)) > 0;)
        out.append(text, std::size_t(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : std::string();
}

} // namespace orvane
