// The hot-URL document, version documents and resource list from arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "update/UpdateFormats.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)update::ParseServerJsonInfo(text, "HotUrl.json");
    (void)update::ParseVersionInfo(text, "version");
    auto res = update::ParseABResList(text, "resList.json");
    if (res) {
        // What we read we can write and read again to the same modules.
        auto again = update::ParseABResList(update::WriteABResList(*res.value), "resList.json");
        if (!again || again.value->resList.size() != res.value->resList.size()) std::abort();
        (void)res.value->getAbList("home");
    }
    return 0;
}
