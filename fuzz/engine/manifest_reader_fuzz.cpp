// Fuzz target: the manifest document parser and the dependency walk over whatever it accepts.
#include <cstddef>
#include <cstdint>

#include "engine/assets/BundleManifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace engine::assets;
    std::string err;
    auto m = BundleManifest::Parse({data, size}, "fuzz", &err);
    if (!m) return 0;
    for (const auto& name : m->GetAllAssetBundles()) {
        m->GetAllDependencies(name);
        m->GetDirectDependencies(name);
    }
    (void)m->Serialize();
    return 0;
}
