// "pb": protocol buffers for scripts, a thin module over libprotobuf's descriptor pool,
// dynamic messages and reflection (no generated code):
//   pb.load(descriptor_set_bytes) -> true | nil, err      (a serialized FileDescriptorSet)
//   pb.encode(type_name, table)   -> bytes                 (deterministic: map entries sorted)
//   pb.decode(type_name, bytes)   -> table                 (only the fields present)
// Untrusted input: decode refuses more than kMaxMessageBytes and nesting deeper than
// kMaxDepth; encode refuses tables nested deeper than kMaxDepth (and so cycles).
// 64-bit integers beyond 2^53 decode as decimal strings; encode takes numbers or strings.
#pragma once

#include <cstddef>

struct lua_State;

namespace lua {

constexpr std::size_t kPbMaxMessageBytes = 64u << 20;
constexpr int kPbMaxDepth = 64;

// lua_CFunction opening the module; returns the "pb" table.
int OpenPb(lua_State* L);

}  // namespace lua
