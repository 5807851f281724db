// fuzz_platform_native_input: the first byte picks a reader, the rest is its input. Every reader
// must return (or refuse) without undefined behaviour; decoded sizes must respect the limits.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Base64.h"
#include "platform/NativeRecorder.h"
#include "platform/SDKManager.h"
#include "platform/WebView.h"
#include "platform/WindowsSdk.h"

// The first byte modulo 5 picks the reader, so 7 runs case 2. Each case aborts when the reader's
// result breaks its contract.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // An input of one byte gives an empty text, which each reader must cope with too.
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 5) {
        case 0: {
            std::string error;
            const auto bytes = platform::DecodeBase64(text, 1u << 20, &error);
            if (bytes && bytes->size() > text.size()) std::abort();
            // A refusal has to come with a reason, so an empty error text counts as a failure
            // here.
            if (!bytes && error.empty()) std::abort();
            break;
        }
        case 1: {
            const auto fields = platform::SDKManager::SplitFields(text);
            // Even an empty text must split into at least one field.
            if (fields.empty()) std::abort();
            (void)platform::SDKManager::DescribeLoginResult(text);
            break;
        }
        case 2: {
            const auto rec = platform::security_connection_t::FromBytes(std::vector<std::uint8_t>(data + 1, data + size));
            // The address must stay strictly shorter than kIpBytes; a size equal to it already
            // aborts.
            if (rec && rec->ip.size() >= platform::security_connection_t::kIpBytes) std::abort();
            break;
        }
        case 3: {
            const auto m = platform::WebViewMessage::Parse(text);
            // The raw message must equal the input whatever parsing made of it.
            if (m.rawMessage != text) std::abort();
            break;
        }
        default: {
            platform::NativeRecorder recorder;
            std::string error;
            if (!recorder.LoadScriptText(text, "fuzz", &error) && error.empty()) std::abort();
            break;
        }
    }
    return 0;
}
