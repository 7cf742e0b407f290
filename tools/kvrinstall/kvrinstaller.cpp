#include "kvrinstaller.h"

#include "luaorvane/luafunctiondefinition.h"
#include "luaorvane/luapackage.h"
#include "orvane/base/exception.h"
#include "orvane/base/token.h"
#include "orvane/base/tokenwriter.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Definitions = std::vector<std::unique_ptr<orvane::LuaFunctionDefinition>>;
using orvane::LuaPackage;

// The packages whose functions a compiled extension file holds; none for a file that
// cannot be read.
std::set<std::string> CompiledPackages(const fs::path& file)
{
    std::set<std::string> packages;
    std::error_code error;
    if (!fs::exists(file, error))
        return packages;
    try {
        orvane::Token begin;
        for (const auto& definition : orvane::LuaFunctionDefinition::ReadExtension(file.string(), begin))
            if (!definition->Package().empty())
                packages.insert(definition->Package());
    } catch (const orvane::Exception&) {
    }
    return packages;
}

std::string Joined(const std::set<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

// The last non-empty line of a child's output.
std::string LastLine(std::string output)
{
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output.substr(output.rfind('\n') + 1);
}

// A load check's answer: its reason, or "loads", as the last line; the exit code, 0 when it
// loads, refused when not.
int Said(const std::string& reason, int refused)
{
    std::fprintf(stdout, "%s\n", reason.empty() ? "loads" : reason.c_str());
    std::fflush(stdout);
    return reason.empty() ? 0 : refused;
}

// The exit code of "-load" for a package that does not load: another than that of a
// process that ends itself otherwise (Lua's panic exits with 1).
const int kRefused = 2;

} // namespace

int KvrInstaller::Seconds()
{
    const char* text = std::getenv(LuaPackage::msLoadSecondsVariable);
    const int seconds = text ? std::atoi(text) : 0;
    return seconds > 0 ? seconds : LuaPackage::msDefaultLoadSeconds;
}

int KvrInstaller::Load(const fs::path& file)
{
    return Said(LuaPackage::Load(file.string()), kRefused);
}

int KvrInstaller::Test(const fs::path& file, int seconds)
{
    return Said(LoadInChild(file, seconds), 1);
}

std::string KvrInstaller::LoadInChild(const fs::path& file, int seconds)
{
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0)
        return std::string("cannot test the package: ") + std::strerror(errno);
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return std::string("cannot test the package: ") + std::strerror(errno);
    }
    if (child == 0) {
        // A group of its own: the kill reaches the programs that the package started too.
        ::setpgid(0, 0);
        const int nothing = ::open("/dev/null", O_RDONLY);
        if (nothing >= 0)
            ::dup2(nothing, STDIN_FILENO);
        ::dup2(channel[1], STDOUT_FILENO);
        ::dup2(channel[1], STDERR_FILENO);
        ::execl("/proc/self/exe", "kvrinstall.bin", "-load", file.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::setpgid(child, child);
    ::close(channel[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::string output;
    int status = 0;
    bool ended = false;
    bool late = false;
    // Reads until the child has ended and its output is drained (a program it started may
    // hold the channel open: what is there when the child ends is enough), or the bound.
    for (bool open = true; !ended || open;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            late = !ended;
            break;
        }
        const int wait = ended ? 0 : int(std::min<long long>(left.count(), 50));
        pollfd readable{channel[0], POLLIN, 0};
        if (open)
            ::poll(&readable, 1, wait);
        else
            ::poll(nullptr, 0, wait);
        char buffer[4096];
        const ssize_t got = open && readable.revents ? ::read(channel[0], buffer, sizeof buffer) : 0;
        if (got > 0)
            output.append(buffer, std::size_t(got));
        else if (open && (readable.revents || ended))
            open = false;
        // Only the end is wanted: a package that prints without end must not fill memory.
        if (output.size() > 65536)
            output.erase(0, output.size() - 4096);
        if (!ended)
            ended = ::waitpid(child, &status, WNOHANG) == child;
    }
    ::close(channel[0]);
    if (!ended) {
        if (::kill(-child, SIGKILL) != 0)
            ::kill(child, SIGKILL);
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (late)
        return "took longer than " + std::to_string(seconds) + " s to load";
    const std::string last = LastLine(output);
    const std::string said = last.empty() ? std::string() : ": " + last;
    if (WIFSIGNALED(status))
        return "ended its test process while loading (signal " + std::to_string(WTERMSIG(status)) + ")" + said;
    if (WEXITSTATUS(status) == 0)
        return std::string();
    if (WEXITSTATUS(status) == kRefused && !last.empty())
        return last;
    return "ended its test process while loading (exit code " + std::to_string(WEXITSTATUS(status)) + ")" + said;
}

void KvrInstaller::Line(const std::string& text)
{
    std::fprintf(stdout, "%s%s\n", LuaPackage::msInstallerPrefix, text.c_str());
    std::fflush(stdout);
}

KvrInstaller::Result KvrInstaller::Run(const fs::path& directory, const fs::path& root, int seconds)
{
    const auto load = [seconds](const std::string& file) { return LoadInChild(file, seconds); };
    const fs::path target = (fs::absolute(root) / "bin" / "luaorvane.olx").lexically_normal();
    std::vector<std::string> files;
    LuaPackage::Refused refused;
    try {
        files = LuaPackage::Files(directory.string(), &refused);
    } catch (const orvane::Exception& exception) {
        Line(exception.Message());
        return Failed;
    }
    for (const auto& [name, reason] : refused)
        Line(LuaPackage::SkipLine(name, reason));
    bool skipped = !refused.empty();
    // The names the packages bear in the list, and those compiled.
    std::set<std::string> listed;
    std::set<std::string> compiled;
    // Function name to the package that defined it first.
    std::map<std::string, std::string> owners;
    Definitions merged;
    for (const std::string& file : files) {
        const std::string base = LuaPackage::BaseName(file);
        const bool enabled = LuaPackage::Enabled(file);
        const auto taken = [&listed](const std::string& name) { return listed.count(name) > 0; };
        const std::string ignored = LuaPackage::Ignored(base, taken);
        if (!ignored.empty()) {
            if (enabled) {
                Line(LuaPackage::SkipLine(file, ignored));
                skipped = true;
            }
            continue;
        }
        LuaPackage::Test test = LuaPackage::Examine((directory / file).string(), base, taken, load);
        listed.insert(test.mName);
        if (!enabled)
            continue;
        if (!test.mValid) {
            Line(LuaPackage::SkipLine(file, test.mReason));
            skipped = true;
            continue;
        }
        // A package that would redefine a function of an earlier one is skipped whole, as
        // the list shows it refused.
        std::string redefined;
        for (const auto& definition : test.mDefinitions) {
            const auto owner = owners.find(definition->Name());
            if (owner != owners.end()) {
                redefined = LuaPackage::TakenFunction(definition->Name(), owner->second);
                break;
            }
        }
        if (!redefined.empty()) {
            Line(LuaPackage::SkipLine(file, redefined));
            skipped = true;
            continue;
        }
        compiled.insert(test.mName);
        for (auto& definition : test.mDefinitions) {
            owners.emplace(definition->Name(), test.mName);
            if (definition->Section().empty())
                definition->Section(test.mName);
            definition->Package(test.mName);
            merged.push_back(std::move(definition));
        }
        Line(test.mName + ": " + std::to_string(test.mDefinitions.size()) + " functions");
    }
    std::set<std::string> dropped = CompiledPackages(target);
    for (const auto& owner : owners)
        dropped.erase(owner.second);
    try {
        orvane::TokenWriter tw(target.string());
        tw.WriteComment(" Kelnora's compiled Lua extension file, written by kvrinstall.bin");
        orvane::Token begin;
        begin.SetBegin("LuaExtension");
        begin.InsAttributeString("name", "luaorvane");
        tw.Write(begin);
        for (const auto& definition : merged)
            definition->Write(tw);
        tw.WriteEnd("LuaExtension");
        tw.Close();
    } catch (const orvane::Exception& exception) {
        Line("cannot write " + target.string() + ": " + exception.Message());
        return Failed;
    }
    // The program looks for the file in its own directory, which is the installer's working
    // directory, before it looks in ../bin: a file there would hide the one written.
    std::error_code error;
    const fs::path local = fs::current_path(error) / "luaorvane.olx";
    if (!error && fs::exists(local, error) && !fs::equivalent(local, target, error))
        Line("warning: ./luaorvane.olx is not the file written, " + target.string());
    std::string last = std::to_string(compiled.size()) + " extensions compiled into " + target.string();
    if (!dropped.empty())
        last += "; no longer in it: " + Joined(dropped);
    Line(last);
    return skipped ? Skipped : Ok;
}
