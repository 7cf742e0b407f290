#include "refpages.h"

#include "orvane/base/exception.h"
#include "orvane/base/registry.h"

#include <iostream>

namespace {

// One list of links: "<h2>Heading</h2>" and an item a page, with its first sentence.
void AddList(std::vector<std::string>& lines, const std::string& heading, const std::vector<std::string>& entries)
{
    lines.push_back("<h2>" + heading + "</h2>");
    lines.push_back("<ul>");
    for (const std::string& entry : entries)
        lines.push_back(entry);
    lines.push_back("</ul>");
}

} // namespace

// refpages REGISTRY TEMPLATE.qhp REFERENCE.html OUTDIR: the reference pages into
// OUTDIR/reference, the help project OUTDIR/kelnora.qhp with their keywords, files and
// contents entries, and the Reference page OUTDIR/kelnora_reference.html that links them.
int main(int argc, char** argv)
{
    if (argc != 5) {
        std::cerr << "usage: refpages liborvane.rti kelnora.qhp kelnora_reference.html outdir\n";
        return 2;
    }
    try {
        orvane::LoadRegistry(argv[1]);
        const std::string outDir = argv[4];
        std::vector<std::string> keywords, files, toc, types, functions;
        for (const std::string& name : RefPages::Write(outDir)) {
            const orvane::Documentation* doc = orvane::TypeRegistry::G()->Definitionp(name);
            const bool isType = doc;
            if (!doc)
                doc = orvane::FunctionRegistry::G()->Definitionp(name);
            const std::string page = "reference/" + RefPages::PageName(*doc);
            keywords.push_back("<keyword name=\"" + RefPages::Escape(name) + "\" ref=\"" + page + "\"/>");
            files.push_back("<file>" + page + "</file>");
            toc.push_back("<section title=\"" + RefPages::Escape(name) + "\" ref=\"" + page + "\"/>");
            (isType ? types : functions)
                .push_back("<li><a href=\"" + page + "\">" + RefPages::Escape(name) + "</a>: " +
                           RefPages::Escape(RefPages::Summary(doc->TextDoc())) + "</li>");
        }
        RefPages::WriteProject(argv[2], outDir + "/kelnora.qhp", keywords, files, toc);
        std::vector<std::string> index;
        AddList(index, "Types", types);
        AddList(index, "Functions", functions);
        RefPages::WriteIndex(argv[3], outDir + "/kelnora_reference.html", index);
    } catch (const orvane::Exception& e) {
        std::cerr << "refpages: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
