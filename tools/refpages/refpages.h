#pragma once

#include <string>
#include <vector>

namespace orvane {
class Documentation;
class FunctionDefinition;
class Signature;
}

// Writes the help's reference pages: one HTML page a registered type and function
// ("reference/<page>", the page named in the registry, else "<Name>.html"), and the help
// project with their index keywords and files added to a template project.
class RefPages {
public:
    // The pages of everything registered, in the registries' name order.
    static std::vector<std::string> Write(const std::string& outDir);
    // The template project with a keyword, a file and a contents entry for every page; the
    // contents entries go where the template holds the mark, under its own heading.
    static void WriteProject(const std::string& templateFile, const std::string& outFile,
                             const std::vector<std::string>& keywordLines, const std::vector<std::string>& fileLines,
                             const std::vector<std::string>& tocLines);
    // The template of the Reference page with a list of links to every page where it holds
    // the mark.
    static void WriteIndex(const std::string& templateFile, const std::string& outFile,
                           const std::vector<std::string>& entryLines);
    static constexpr const char* msTocMark = "<!-- reference pages -->";
    static std::string PageName(const orvane::Documentation& doc);
    static std::string TypePage(const orvane::Documentation& doc);
    static std::string FunctionPage(const orvane::FunctionDefinition& definition);
    static std::string Escape(const std::string& text);
    // The first sentence of a documentation text, for the Reference page's list.
    static std::string Summary(const std::string& text);

    // The options a script operation offers for a variant, in the operation's order: Clear
    // Arguments where the variant reads a parameter, the other two where it gives a generator.
    static std::vector<std::string> Options(const orvane::Signature& signature);
    // The page's section on those options; empty when no variant has one.
    static std::string OptionsSection(const orvane::FunctionDefinition& definition);
    static constexpr const char* msClearArguments = "Clear Arguments";
    static constexpr const char* msMinimalRealisation = "Minimal Realisation";
    static constexpr const char* msClearStateNames = "Clear State Names";

    // A help page on a task that the reference pages of its functions link to.
    struct TaskPage {
        const char* mPage;
        const char* mTitle;
        const char* mWhy;
        std::vector<const char*> mFunctions;
    };
    static inline const std::vector<TaskPage> msTaskPages = {
        {"kelnora_nonblocking.html", "A nonblocking supervisor",
         "why the result of SupConClosed may block, and how SupConClosed and Trim repeated give the "
         "supremal controllable and nonblocking supervisor",
         {"SupConClosed", "Trim", "IsTrim", "IsControllable"}},
    };
};
