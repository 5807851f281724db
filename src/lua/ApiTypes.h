// ApiTypeName<T>(): the type a script sees for a C++ parameter or result, in the notation of Lua
// language-server annotations ("integer", "string", "Vector3", "GameObject[]", "function").
// Bound classes and enums answer with their script names, read when the description is written
// (after every class has been opened). Used by the binder to describe its own declarations.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "lua/ClassInfo.h"

namespace lua {

class LuaFunction;
template <class H>
struct HandleTraits;  // lua/Stack.h
struct ScriptValue;
struct TypeRef;
template <class T>
class Array;

// One overload as scripts see it.
struct ApiParam {
    std::string type;
    bool optional = false;
};
struct ApiSignature {
    std::vector<ApiParam> params;      // for methods, without the object itself (once described)
    std::vector<std::string> returns;  // empty: returns nothing
};

// Enum names by C++ type, filled by the binder's EnumBuilder.
void RememberEnumName(const std::type_info& type, const std::string& name);
std::string EnumNameOf(const std::type_info& type);  // empty when not bound

// Customisation point: specialise with `static std::string Name()` for a type of your own.
template <class T, class = void>
struct ApiType;

namespace detail {
template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type { using Inner = T; };
template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type { using Inner = T; };
template <class T> struct IsArray : std::false_type {};
template <class T> struct IsArray<Array<T>> : std::true_type { using Inner = T; };
template <class T> struct IsShared : std::false_type {};
template <class T> struct IsShared<std::shared_ptr<T>> : std::true_type { using Inner = T; };
template <class T, class = void> struct HasApiType : std::false_type {};
template <class T> struct HasApiType<T, std::void_t<decltype(ApiType<T>::Name())>> : std::true_type {};
template <class T, class = void> struct IsHandleLike : std::false_type {};
template <class T> struct IsHandleLike<T, std::void_t<typename HandleTraits<T>::Object>> : std::true_type {};
}  // namespace detail

template <class T>
std::string ApiTypeName() {
    using D = std::remove_cv_t<std::remove_reference_t<T>>;
    if constexpr (detail::HasApiType<D>::value) {
        return ApiType<D>::Name();
    } else if constexpr (std::is_void_v<D>) {
        return "nil";
    } else if constexpr (std::is_same_v<D, bool>) {
        return "boolean";
    } else if constexpr (std::is_enum_v<D>) {
        std::string n = EnumNameOf(typeid(D));
        return n.empty() ? "integer" : n;
    } else if constexpr (std::is_integral_v<D>) {
        return "integer";
    } else if constexpr (std::is_floating_point_v<D>) {
        return "number";
    } else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view> ||
                         std::is_same_v<D, const char*> || std::is_same_v<D, std::vector<std::uint8_t>>) {
        return "string";
    } else if constexpr (std::is_same_v<D, LuaFunction>) {
        return "function";
    } else if constexpr (std::is_same_v<D, ScriptValue>) {
        return "any";
    } else if constexpr (std::is_same_v<D, TypeRef>) {
        return "table";
    } else if constexpr (detail::IsOptional<D>::value) {
        return ApiTypeName<typename detail::IsOptional<D>::Inner>() + "|nil";
    } else if constexpr (detail::IsVector<D>::value) {
        return ApiTypeName<typename detail::IsVector<D>::Inner>() + "[]";
    } else if constexpr (detail::IsArray<D>::value) {
        return ApiTypeName<typename detail::IsArray<D>::Inner>() + "[]";
    } else if constexpr (detail::IsShared<D>::value) {
        return ApiTypeName<typename detail::IsShared<D>::Inner>();
    } else if constexpr (detail::IsHandleLike<D>::value) {
        return ApiTypeName<typename HandleTraits<D>::Object>();
    } else if constexpr (std::is_pointer_v<D>) {
        return ApiTypeName<std::remove_pointer_t<D>>();
    } else if constexpr (std::is_class_v<D>) {
        if (const ClassInfo* c = FindClass(typeid(D)); c != nullptr && !c->name.empty() && c->name != typeid(D).name())
            return c->name;
        return "any";
    } else {
        return "any";
    }
}

}  // namespace lua
