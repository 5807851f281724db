// The login result's text helpers, apart from the manager so the fuzz target can take them alone.
#include "platform/SDKManager.h"

namespace platform {

std::vector<std::string> SDKManager::SplitFields(const std::string& result) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const auto bar = result.find('|', start);
        fields.push_back(result.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) return fields;
        start = bar + 1;
    }
}

std::string SDKManager::DescribeLoginResult(const std::string& result) {
    const auto fields = SplitFields(result);
    std::string s = std::to_string(fields.size()) + (fields.size() == 1 ? " field" : " fields") + ", lengths ";
    for (std::size_t i = 0; i < fields.size(); ++i) s += (i ? "," : "") + std::to_string(fields[i].size());
    return s;
}

}  // namespace platform
