#include "refpages.h"

#include "orvane/base/exception.h"
#include "orvane/base/registry.h"

#include <iostream>

// refpages REGISTRY TEMPLATE.qhp OUTDIR: the reference pages into OUTDIR/reference and
// the help project OUTDIR/kelnora.qhp with their keywords, files and contents entries.
int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: refpages liborvane.rti kelnora.qhp outdir\n";
        return 2;
    }
    try {
        orvane::LoadRegistry(argv[1]);
        std::vector<std::string> keywords, files, toc;
        for (const std::string& name : RefPages::Write(argv[3])) {
            const orvane::Documentation* doc = orvane::TypeRegistry::G()->Definitionp(name);
            if (!doc)
                doc = orvane::FunctionRegistry::G()->Definitionp(name);
            const std::string page = "reference/" + RefPages::PageName(*doc);
            keywords.push_back("<keyword name=\"" + RefPages::Escape(name) + "\" ref=\"" + page + "\"/>");
            files.push_back("<file>" + page + "</file>");
            toc.push_back("<section title=\"" + RefPages::Escape(name) + "\" ref=\"" + page + "\"/>");
        }
        RefPages::WriteProject(argv[2], std::string(argv[3]) + "/kelnora.qhp", keywords, files, toc);
    } catch (const orvane::Exception& e) {
        std::cerr << "refpages: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
