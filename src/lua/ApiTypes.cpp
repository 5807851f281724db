/*
 * Keeps one process-wide map from C++ enum types to script names, read and written under a single
 * mutex.
 */
#include "lua/ApiTypes.h"

#include <map>
#include <mutex>
#include <typeindex>

namespace lua {
namespace {
std::mutex& EnumMutex() {
    static std::mutex m;
    return m;
}
std::map<std::type_index, std::string>& EnumNames() {
    static std::map<std::type_index, std::string> names;
    return names;
}
}  // namespace

void RememberEnumName(const std::type_info& type, const std::string& name) {
    std::lock_guard<std::mutex> lock(EnumMutex());
    // emplace leaves an existing entry alone, so the first name given for a type stays.
    EnumNames().emplace(std::type_index(type), name);
}

std::string EnumNameOf(const std::type_info& type) {
    std::lock_guard<std::mutex> lock(EnumMutex());
    auto it = EnumNames().find(std::type_index(type));
    return it == EnumNames().end() ? std::string() : it->second;
}

}  // namespace lua
