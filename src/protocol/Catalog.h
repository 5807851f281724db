// Catalog: every command structure of the platform and the games, by namespace, with each
// namespace's constant table (ids, constants, enumerations, static tables) as a value tree.
// The declarations live in one file per protocol area (PlatformStructs.cpp, FishSlotStructs.cpp,
// ModuleStructs.cpp, BlackJackStructs.cpp, CardGameStructs.cpp); this is only the index.
//
// Threads: built once on first use (thread-safe), immutable afterwards.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "net/StructLayout.h"

namespace protocol {

struct ProtoNamespace {
    std::string name;
    net::LayoutSet layouts;
    net::Value constants = net::Value::Record();
};

class Catalog {
public:
    static const Catalog& Instance();

    const std::vector<std::unique_ptr<ProtoNamespace>>& Namespaces() const { return namespaces_; }
    const ProtoNamespace* FindNamespace(std::string_view name) const;
    // "CMD_DouDiZhu.CMD_S_GameEnd", or an unqualified name that only one namespace declares.
    // Unknown or ambiguous names give nullptr (and the reason in `why` when given).
    const net::StructLayout* Find(std::string_view name, std::string* why = nullptr) const;
    // The same, throwing net::LayoutError with the reason.
    const net::StructLayout& Get(std::string_view name) const;
    // The namespace that declares a layout of this catalog.
    const ProtoNamespace* NamespaceOf(const net::StructLayout& layout) const;

    // Building (used by the declaration files only).
    ProtoNamespace& AddNamespace(std::string name);
    ProtoNamespace& Namespace(std::string_view name);

private:
    Catalog() = default;
    std::vector<std::unique_ptr<ProtoNamespace>> namespaces_;
};

// Declaration entry points, one per protocol area, called once by Catalog::Instance().
namespace detail {
void DeclarePlatform(Catalog& c);
void DeclareFishSlot(Catalog& c);
void DeclareModule(Catalog& c);
void DeclareBlackJack(Catalog& c);
void DeclareCardGames(Catalog& c);
}  // namespace detail

}  // namespace protocol
