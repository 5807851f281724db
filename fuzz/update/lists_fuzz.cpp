// Server and shipped file lists, the download record and the pending record from arbitrary
// bytes: must never crash, and what parses must satisfy the list invariants.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "update/UpdateFormats.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto server = update::ParseServerFileList(text, "files.txt");
    if (server) {
        if (server.value->md5.Size() != server.value->size.Size()) std::abort();
        std::string pending = update::WritePendingRecord("", server.value->md5);
        auto back = update::ReadPendingRecord(pending, server.value->md5);
        // Every name without "|" written to the record must come back.
        for (const auto& [name, md5] : server.value->md5) {
            if (name.find('|') == std::string::npos && !back.Contains(name)) std::abort();
        }
    } else if (server.error.Text().find("files.txt") == std::string::npos) {
        std::abort();
    }
    (void)update::ParseShippedFileList(text, "files.txt");
    update::OrderedMap<std::string> rec;
    update::ReadDownRecordInto(text, rec);
    update::OrderedMap<std::string> again;
    update::ReadDownRecordInto(update::WriteDownRecord(rec), again);
    if (again.Size() > rec.Size()) std::abort();
    return 0;
}
