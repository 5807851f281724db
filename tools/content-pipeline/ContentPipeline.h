// ContentPipeline: builds what the content server serves and what the package ships, from a
// content folder of Lua scripts and assets per module (layout in docs/content-update.md):
//   server/HotUrl.json
//   server/<app>/<lang>/<platform>_<version>.xjson              version document
//   server/<app>/<lang>/<platform>_<version>/files.txt          name|md5|size
//   server/<app>/<lang>/<platform>_<version>/resList.json       modules and their bundles
//   server/<app>/<lang>/<platform>_<version>/StreamingAssetsRes manifest bundle (no prefix)
//   server/<app>/<lang>/<platform>_<version>/0.assetbundle      script bundle (100-byte prefix)
//   server/<app>/<lang>/<platform>_<version>/<module>/<bundle>.assetbundle
//   shipped/   the built-in content folder: files.txt, StreamingAssetsRes, 0.assetbundle and
//              the bundles of the shipped modules
//   resources/version   the installed version document (the built-in text resource)
// Output is deterministic: the same input gives the same bytes, so unchanged bundles keep
// their digests and clients download only what changed. Single-threaded tool code.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tools {

struct PipelineOptions {
    std::filesystem::path content;                 // folder holding content.json and modules/
    std::vector<std::filesystem::path> luaRoots;   // more Lua trees for the script bundle
    std::filesystem::path out;                     // created; server/, shipped/, resources/
    std::string hotUrl = "{{server}}";             // "hotUrl" of HotUrl.json (the dev server fills in {{server}})
    std::vector<std::string> platforms;            // empty: those of content.json
    std::vector<std::string> shipModules;          // modules whose bundles also go to shipped/
    std::optional<std::int32_t> installedVersion;  // resources/version; default: the release's
};

struct PipelineResult {
    bool ok = false;
    std::string error;
    std::filesystem::path serverRoot;
    std::vector<std::filesystem::path> productRoots;  // one per platform and language
    std::vector<std::string> files;                   // names listed in files.txt
};

PipelineResult BuildContent(const PipelineOptions& options);

// Entry name of a Lua file inside the script bundle, from its path relative to a Lua root.
std::string ScriptEntryName(const std::string& relativePath);

}  // namespace tools
