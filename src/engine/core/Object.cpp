/*
 * Gives each Object its id and life record, and turns C++ type names into dotted ones. Both
 * constructors point a fresh record at the new object and the destructor clears it, which is how
 * handles learn of the death.
 */
#include "engine/core/Object.h"

#include <cxxabi.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace engine {

namespace {
std::atomic<int> g_nextId{1};
}

Object::Object(std::string name)
    : life_(std::make_shared<detail::ObjectLife>()), name_(std::move(name)), id_(g_nextId.fetch_add(1)) {
    life_->object = this;
}

Object::Object(const Object& other)
    : life_(std::make_shared<detail::ObjectLife>()), name_(other.name_), id_(g_nextId.fetch_add(1)) {
    // Sharing the other's record would make handles to the copy follow the original's lifetime.
    life_->object = this;
}

Object::~Object() {
    // Runs after derived destructors, so handles still test alive during those.
    life_->object = nullptr;
}

std::string_view Object::TypeName() const {
    return TypeNameOf(typeid(*this));
}

std::string_view TypeNameOf(const std::type_info& type) {
    static std::mutex mutex;
    static std::unordered_map<std::type_index, std::string> cache;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = cache.find(type);
    if (it != cache.end()) return it->second;
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled) ? demangled : type.name();
    std::free(demangled);
    std::string dotted;
    dotted.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') {
            dotted.push_back('.');
            ++i;
        } else {
            dotted.push_back(name[i]);
        }
    }
    // Anonymous namespaces and the like stay as written; they never name content types.
    return cache.emplace(type, std::move(dotted)).first->second;
}

}  // namespace engine
