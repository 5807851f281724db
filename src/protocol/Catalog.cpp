// Catalog: the index over the per-area declaration files and the name lookups.
#include "protocol/Catalog.h"

namespace protocol {

// Builds the set of namespaces on first use by running the declaration functions in order, then
// answers lookups by scanning that list from the front. Qualified lookups go through
// FindNamespace, unqualified ones search across the namespaces, and Get turns a failed Find into
// an exception. If a declaration throws, the static stays uninitialised and the next call starts
// again with a new catalog.
const Catalog& Catalog::Instance() {
    static const Catalog* instance = [] {
        auto* c = new Catalog();   // lives for the process: layouts are referenced everywhere
        detail::DeclarePlatform(*c);
        detail::DeclareFishSlot(*c);
        detail::DeclareModule(*c);
        detail::DeclareBlackJack(*c);
        detail::DeclareCardGames(*c);
        return c;
    }();
    return *instance;
}

const ProtoNamespace* Catalog::FindNamespace(std::string_view name) const {
    for (const auto& ns : namespaces_)
        if (ns->name == name) return ns.get();
    return nullptr;
}

const net::StructLayout* Catalog::Find(std::string_view name, std::string* why) const {
    // Splits at the first dot: in "CMD_DouDiZhu.CMD_S_GameEnd" it is at index 12, so the structure
    // name starts at 13. An unknown namespace and an unknown structure give the same reason.
    if (const std::size_t dot = name.find('.'); dot != std::string_view::npos) {
        const ProtoNamespace* ns = FindNamespace(name.substr(0, dot));
        const net::StructLayout* l = ns ? ns->layouts.Find(name.substr(dot + 1)) : nullptr;
        if (!l && why) *why = "unknown structure " + std::string(name);
        return l;
    }
    const net::StructLayout* found = nullptr;
    std::string owners;
    for (const auto& ns : namespaces_) {
        if (const net::StructLayout* l = ns->layouts.Find(name)) {
            // The scan goes on after a first match to detect duplicates and stops at the second,
            // so the reason names two owners even if more exist.
            if (found) {
                if (why) *why = "structure " + std::string(name) + " is declared in " + owners + " and " + ns->name +
                                "; qualify it as Namespace.Name";
                return nullptr;
            }
            found = l;
            owners = ns->name;
        }
    }
    if (!found && why) *why = "unknown structure " + std::string(name);
    return found;
}

const net::StructLayout& Catalog::Get(std::string_view name) const {
    std::string why;
    const net::StructLayout* l = Find(name, &why);
    if (!l) throw net::LayoutError(why);
    return *l;
}

// Compares addresses, not just names, because two namespaces may declare the same structure name.
// A copy of a layout therefore gives nullptr.
const ProtoNamespace* Catalog::NamespaceOf(const net::StructLayout& layout) const {
    for (const auto& ns : namespaces_)
        if (ns->layouts.Find(layout.Name()) == &layout) return ns.get();
    return nullptr;
}

ProtoNamespace& Catalog::AddNamespace(std::string name) {
    if (FindNamespace(name)) throw net::LayoutError("namespace " + name + " declared twice");
    // Held by pointer so that references handed to the declaration code stay valid when the vector
    // grows.
    namespaces_.push_back(std::make_unique<ProtoNamespace>());
    namespaces_.back()->name = std::move(name);
    return *namespaces_.back();
}

// Finds a namespace that is already added and does not create one, so the matching AddNamespace
// must have run earlier.
ProtoNamespace& Catalog::Namespace(std::string_view name) {
    for (auto& ns : namespaces_)
        if (ns->name == name) return *ns;
    throw net::LayoutError("unknown namespace " + std::string(name));
}

}  // namespace protocol
