// qb-content-pipeline: packs a content folder into a content-server tree and the shipped
// built-in content. Usage:
//   qb-content-pipeline --content DIR --out DIR [--lua DIR]... [--hot-url URL]
//                       [--platform NAME]... [--ship MODULE]... [--installed-version N]
// Prints one line per product root written. Exit status 1 with the error on failure.
#include <cstdlib>
#include <iostream>
#include <string>

#include "ContentPipeline.h"

namespace {
int Usage(std::ostream& out, int code) {
    out << "usage: qb-content-pipeline --content DIR --out DIR [--lua DIR]... [--hot-url URL]"
           " [--platform NAME]... [--ship MODULE]... [--installed-version N]\n"
           "Builds the content server tree (DIR/server), the shipped built-in copies (DIR/shipped)\n"
           "and the installed version document (DIR/resources/version). See docs/content-update.md.\n";
    return code;
}
}  // namespace

int main(int argc, char** argv) {
    tools::PipelineOptions opt;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") return Usage(std::cout, 0);
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!v) {
            std::cerr << "qb-content-pipeline: " << a << " needs a value\n";
            return 2;
        }
        ++i;
        if (a == "--content") opt.content = v;
        else if (a == "--out") opt.out = v;
        else if (a == "--lua") opt.luaRoots.emplace_back(v);
        else if (a == "--hot-url") opt.hotUrl = v;
        else if (a == "--platform") opt.platforms.emplace_back(v);
        else if (a == "--ship") opt.shipModules.emplace_back(v);
        else if (a == "--installed-version") opt.installedVersion = std::atoi(v);
        else return Usage(std::cerr, 2);
    }
    if (opt.content.empty() || opt.out.empty()) {
        std::cerr << "qb-content-pipeline: --content and --out are required\n";
        return 2;
    }
    auto res = tools::BuildContent(opt);
    if (!res.ok) {
        std::cerr << "qb-content-pipeline: " << res.error << "\n";
        return 1;
    }
    for (const auto& p : res.productRoots) std::cout << "packed " << p.string() << " (" << res.files.size() << " files)\n";
    return 0;
}
