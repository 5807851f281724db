// Process-wide table of bound classes by C++ type, and the base-walk used for casts.
#include "lua/ClassInfo.h"

#include <mutex>
#include <unordered_map>

namespace lua {
namespace {
struct Table {
    std::mutex mutex;  // ClassOf<T>() may first run during static initialisation of any thread
    std::unordered_map<std::type_index, ClassInfo*> byType;
};
Table& Classes() {
    static Table* t = new Table();  // never destroyed: boxes may outlive static destruction order
    return *t;
}
}  // namespace

void RememberClass(ClassInfo* info) {
    auto& t = Classes();
    std::lock_guard lock(t.mutex);
    t.byType.emplace(std::type_index(*info->type), info);
}

ClassInfo* FindClass(const std::type_info& type) {
    auto& t = Classes();
    std::lock_guard lock(t.mutex);
    auto it = t.byType.find(std::type_index(type));
    return it == t.byType.end() ? nullptr : it->second;
}

bool IsA(const ClassInfo* from, const ClassInfo* to) {
    for (const ClassInfo* c = from; c != nullptr; c = c->base)
        if (c == to) return true;
    return false;
}

void* CastTo(const ClassInfo* from, void* ptr, const ClassInfo* to) {
    for (const ClassInfo* c = from; c != nullptr; c = c->base) {
        if (c == to) return ptr;
        if (c->toBase == nullptr) return nullptr;
        ptr = c->toBase(ptr);
    }
    return nullptr;
}

}  // namespace lua
