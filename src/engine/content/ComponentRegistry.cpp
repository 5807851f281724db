// Registry storage and the Schema lookups the document reader uses.
#include "engine/content/ComponentRegistry.h"

#include "engine/content/EngineTypes.h"

namespace engine::content {

// Stores component types by name and answers the document reader's questions about them.
// Registration fills a TypeInfo obtained from Slot; later lookups go through Find and then scan
// that type's field or method list, giving null at whichever step fails. Returned pointers refer
// to registry storage, so registering the type again invalidates them.
const FieldInfo* TypeInfo::Field(std::string_view n) const {
    for (const FieldInfo& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const MethodInfo* TypeInfo::Method(std::string_view n) const {
    for (const MethodInfo& m : methods)
        if (m.name == n) return &m;
    return nullptr;
}

// The inner lambda fills the registry before the outer static is set, so callers see it with the
// engine types present.
ComponentRegistry& ComponentRegistry::Global() {
    static ComponentRegistry& registry = [] () -> ComponentRegistry& {
        static ComponentRegistry r;
        RegisterEngineTypes(r);
        return r;
    }();
    return registry;
}

// Creates an empty named entry on first use, so it never fails.
TypeInfo& ComponentRegistry::Slot(const std::string& name) {
    auto it = types_.find(name);
    if (it == types_.end()) {
        it = types_.emplace(name, std::make_unique<TypeInfo>()).first;
        it->second->name = name;
    }
    return *it->second;
}

// Entries `derived` already has win over those of the same name in `base`. An unknown base copies
// nothing.
void ComponentRegistry::Inherit(std::string_view derived, std::string_view base) {
    const TypeInfo* b = Find(base);
    TypeInfo& d = Slot(std::string(derived));
    if (!b || b == &d) return;
    for (const FieldInfo& f : b->fields)
        if (!d.Field(f.name)) d.fields.push_back(f);
    for (const MethodInfo& m : b->methods)
        if (!d.Method(m.name)) d.methods.push_back(m);
}

const TypeInfo* ComponentRegistry::Find(std::string_view name) const {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : it->second.get();
}

std::vector<std::string> ComponentRegistry::TypeNames() const {
    std::vector<std::string> out;
    for (const auto& [name, info] : types_) out.push_back(name);
    return out;
}

const FieldSchema* ComponentRegistry::FindField(std::string_view type, std::string_view field) const {
    const TypeInfo* t = Find(type);
    const FieldInfo* f = t ? t->Field(field) : nullptr;
    return f ? f->schema.get() : nullptr;
}

const MethodSchema* ComponentRegistry::FindMethod(std::string_view type, std::string_view method) const {
    const TypeInfo* t = Find(type);
    const MethodInfo* m = t ? t->Method(method) : nullptr;
    return m ? &m->schema : nullptr;
}

}  // namespace engine::content
