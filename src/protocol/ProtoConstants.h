// Helpers that turn one list of named values into both C++ constants and the script-visible
// constant tables, so that a value is written exactly once. A list is an X-macro:
//   #define QB_CMD_FISH_CONSTANTS(X) X(iPlayerCount, 4) X(SUB_S_GAME_CONFIG, 100) ...
// expanded with QB_PROTO_DECLARE in a header and QB_PROTO_ENTRY in the catalog.
#pragma once

#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "net/StructLayout.h"

namespace protocol {

template <typename T>
net::Value::Member ConstEntry(std::string_view name, T value) {
    if constexpr (std::is_enum_v<T>) {
        return {std::string(name), net::Value::Int(static_cast<std::int64_t>(value))};
    } else if constexpr (std::is_floating_point_v<T>) {
        return {std::string(name), net::Value::Float(static_cast<double>(value))};
    } else if constexpr (std::is_unsigned_v<T>) {
        return {std::string(name), net::Value::UInt(static_cast<std::uint64_t>(value))};
    } else {
        return {std::string(name), net::Value::Int(static_cast<std::int64_t>(value))};
    }
}

inline net::Value::Member ConstEntry(std::string_view name, const char* text) {
    return {std::string(name), net::Value::Text(text)};
}

inline net::Value::Member ConstEntry(std::string_view name, net::Value v) {
    return {std::string(name), std::move(v)};
}

// A table (record value) from entries, in order.
inline net::Value ConstTable(std::vector<net::Value::Member> entries) {
    return net::Value::Record(std::move(entries));
}

template <typename T, std::size_t N>
net::Value ConstArray(const T (&items)[N]) {
    net::Value::Items out;
    for (const T& v : items) out.push_back(ConstEntry("", v).value);
    return net::Value::Array(std::move(out));
}

}  // namespace protocol

#define QB_PROTO_DECLARE(name, value) inline constexpr auto name = value;
#define QB_PROTO_ENTRY(name, value) ::protocol::ConstEntry(#name, name),
// Enumeration lists take the enum's name as their second argument: X(E, NAME, value).
#define QB_PROTO_ENUMERATOR(E, name, value) name = value,
#define QB_PROTO_ENUM_ENTRY(E, name, value) ::protocol::ConstEntry(#name, E::name),
#define QB_PROTO_ENUM(E, LIST) enum class E : std::int32_t { LIST(QB_PROTO_ENUMERATOR, E) };
// The script table of one enumeration, read back through the C++ type so it cannot drift.
#define QB_PROTO_ENUM_TABLE(E, LIST) ::protocol::ConstEntry(#E, ::protocol::ConstTable({LIST(QB_PROTO_ENUM_ENTRY, E)})),
