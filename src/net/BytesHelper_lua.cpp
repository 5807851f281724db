// Script surface of BytesHelper: a cursor over a byte string (BytesHelper.New(bytes, startIndex)),
// GetIndex and every next_* read. Byte arrays come back as Lua strings, other arrays as 0-based
// arrays; reading past the end is a Lua error naming the call, and the cursor does not move.
#include <string>
#include <vector>

#include "lua/Bind.h"
#include "lua/LuaFunction.h"
#include "net/BytesHelper.h"
#include "net/WireError.h"

namespace {

using net::BytesHelper;

template <class F>
decltype(auto) Reasoned(F&& f) {
    try {
        return f();
    } catch (const net::WireError& e) {
        throw lua::Error(e.why());
    }
}
template <class R, class... A>
auto Via(R (BytesHelper::*m)(A...)) {
    return [m](BytesHelper& h, A... a) -> R { return Reasoned([&]() -> R { return (h.*m)(a...); }); };
}

}  // namespace

QB_LUA_BINDING(BytesHelper) {
    binder.Class<BytesHelper>("BytesHelper")
        .NewWith([](lua::Bytes src, int startIndex) {
            return Reasoned([&] { return std::make_shared<BytesHelper>(std::move(src), startIndex); });
        })
        .Method<&BytesHelper::GetIndex>("GetIndex")
        .Method("next_byte", Via(&BytesHelper::next_byte))
        .Method("next_bool", Via(&BytesHelper::next_bool))
        .Method("next_short", Via(&BytesHelper::next_short))
        .Method("next_ushort", Via(&BytesHelper::next_ushort))
        .Method("next_int", Via(&BytesHelper::next_int))
        .Method("next_uint", Via(&BytesHelper::next_uint))
        .Method("next_float", Via(&BytesHelper::next_float))
        .Method("next_long", Via(&BytesHelper::next_long))
        .Method("next_int_array", Via(&BytesHelper::next_int_array))
        .Method("next_uint_array", Via(&BytesHelper::next_uint_array))
        // std::vector<bool> has no element references to hand out: cross as an array of
        // script values, each a Lua boolean.
        .Method("next_bool_array",
                [](BytesHelper& h, int count) {
                    const std::vector<bool> v = Reasoned([&] { return h.next_bool_array(count); });
                    return std::vector<lua::ScriptValue>(v.begin(), v.end());
                })
        .Method("next_ushort_array", Via(&BytesHelper::next_ushort_array))
        .Method("next_byte_array", Via(&BytesHelper::next_byte_array))
        .Method("next_byte_array_2x", Via(&BytesHelper::next_byte_array_2x))
        .Method("next_string", Via(&BytesHelper::next_string))
        .Method("next_const_length_string", Via(&BytesHelper::next_const_length_string))
        .Method("next_ip", Via(&BytesHelper::next_ip));
}
