#include "lua/ApiDescription.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <sstream>

#include "lua/Bind.h"

namespace lua {
namespace {

using detail::Candidate;
using detail::FunctionSet;

ApiFunction FromSet(const std::string& name, const FunctionSet& set, bool dropSelf) {
    ApiFunction f;
    f.name = name;
    for (const auto& c : set.candidates) {
        ApiSignature s = c->Signature();
        if (dropSelf && !s.params.empty()) s.params.erase(s.params.begin());
        f.overloads.push_back(std::move(s));
    }
    return f;
}

// Keys of the table at idx, sorted (string keys only).
std::vector<std::string> Keys(lua_State* L, int idx) {
    std::vector<std::string> keys;
    if (idx < 0 && idx > LUA_REGISTRYINDEX) idx = lua_gettop(L) + idx + 1;  // Lua 5.1 has no lua_absindex
    lua_pushnil(L);
    while (lua_next(L, idx) != 0) {
        lua_pop(L, 1);
        if (lua_type(L, -1) == LUA_TSTRING) keys.emplace_back(lua_tostring(L, -1));
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

void ReadProperties(lua_State* L, int rec, const char* getters, const char* setters, std::vector<ApiProperty>& out) {
    lua_getfield(L, rec, getters);
    lua_getfield(L, rec, setters);
    const int g = lua_gettop(L) - 1, s = lua_gettop(L);
    for (const std::string& k : Keys(L, g)) {
        lua_getfield(L, g, k.c_str());
        const detail::Property* p = detail::ToProperty(L, -1);
        lua_pop(L, 1);
        if (p == nullptr) continue;
        lua_getfield(L, s, k.c_str());
        const bool writable = !lua_isnil(L, -1);
        lua_pop(L, 1);
        out.push_back({k, p->TypeName(), writable});
    }
    lua_pop(L, 2);
}

ApiClass ReadClass(lua_State* L, const ClassInfo* cls, int rec) {
    ApiClass c;
    c.name = cls->name;
    c.isValue = cls->isValue;
    if (cls->base != nullptr) c.base = cls->base->name;
    ReadProperties(L, rec, "g", "s", c.properties);
    ReadProperties(L, rec, "sg", "ss", c.staticProperties);

    std::set<std::string> methodNames;
    lua_getfield(L, rec, "m");
    const int m = lua_gettop(L);
    for (const std::string& k : Keys(L, m)) {
        lua_getfield(L, m, k.c_str());
        if (const FunctionSet* set = detail::ToFunctionSet(L, -1)) {
            c.methods.push_back(FromSet(k, *set, true));
            methodNames.insert(k);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);

    // Class-wide functions: the class table's own functions, not the methods it also carries
    // (T.Method(obj, ...)) and not those Finalize copied from the base's class table.
    lua_getfield(L, rec, "class");
    const int ct = lua_gettop(L);
    int baseCt = 0;
    if (cls->base != nullptr) {
        detail::PushClassTableOf(L, cls->base);
        baseCt = lua_gettop(L);
    }
    for (const std::string& k : Keys(L, ct)) {
        if (methodNames.count(k) != 0) continue;
        lua_getfield(L, ct, k.c_str());
        bool inherited = false;
        if (baseCt != 0 && lua_istable(L, baseCt)) {
            lua_getfield(L, baseCt, k.c_str());
            inherited = lua_rawequal(L, -1, -2) != 0;
            lua_pop(L, 1);
        }
        if (!inherited) {
            if (const FunctionSet* set = detail::ToFunctionSet(L, -1)) c.statics.push_back(FromSet(k, *set, false));
        }
        lua_pop(L, 1);
    }
    lua_settop(L, ct - 1);

    lua_getfield(L, rec, "meta");
    for (const std::string& k : Keys(L, -1)) c.metamethods.push_back(k);
    lua_pop(L, 1);
    return c;
}

std::string Join(const std::vector<std::string>& v, const char* sep) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) out += (i ? sep : "") + v[i];
    return out;
}

std::string ParamName(std::size_t i) { return "p" + std::to_string(i + 1); }

// "fun(self: T, p1: integer, p2?: string): boolean"
std::string FunType(const ApiSignature& s, const std::string& self) {
    std::vector<std::string> ps;
    if (!self.empty()) ps.push_back("self: " + self);
    for (std::size_t i = 0; i < s.params.size(); ++i)
        ps.push_back(ParamName(i) + (s.params[i].optional ? "?" : "") + ": " + s.params[i].type);
    std::string r = "fun(" + Join(ps, ", ") + ")";
    if (!s.returns.empty()) r += ": " + Join(s.returns, ", ");
    return r;
}

void WriteFunction(std::ostringstream& o, const std::string& owner, const ApiFunction& f, bool method) {
    if (f.overloads.empty()) return;
    const ApiSignature& first = f.overloads.front();
    for (std::size_t i = 0; i < first.params.size(); ++i)
        o << "---@param " << ParamName(i) << (first.params[i].optional ? "?" : "") << " " << first.params[i].type << "\n";
    for (const std::string& r : first.returns) o << "---@return " << r << "\n";
    for (std::size_t k = 1; k < f.overloads.size(); ++k)
        o << "---@overload " << FunType(f.overloads[k], method ? owner : std::string()) << "\n";
    std::vector<std::string> names;
    for (std::size_t i = 0; i < first.params.size(); ++i) names.push_back(ParamName(i));
    o << "function " << owner << (method ? ":" : ".") << f.name << "(" << Join(names, ", ") << ") end\n\n";
}

// Lua names that cannot follow a dot in an annotation file.
bool IsIdentifier(const std::string& s) {
    static const std::set<std::string> reserved = {"and", "break", "do", "else", "elseif", "end", "false", "for",
                                                   "function", "if", "in", "local", "nil", "not", "or", "repeat",
                                                   "return", "then", "true", "until", "while"};
    if (s.empty() || reserved.count(s)) return false;
    if (!(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    return std::all_of(s.begin(), s.end(), [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; });
}

}  // namespace

const ApiClass* ApiDescription::FindClass(const std::string& name) const {
    for (const auto& c : classes)
        if (c.name == name) return &c;
    return nullptr;
}

const ApiEnum* ApiDescription::FindEnum(const std::string& name) const {
    for (const auto& e : enums)
        if (e.name == name) return &e;
    return nullptr;
}

ApiDescription DescribeApi(lua_State* L) {
    ApiDescription api;
    const int top = lua_gettop(L);
    lua_pushlightuserdata(L, const_cast<char*>(&detail::kClassesKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        const int classes = lua_gettop(L);
        lua_pushnil(L);
        while (lua_next(L, classes) != 0) {
            const auto* cls = static_cast<const ClassInfo*>(lua_touserdata(L, -2));
            // Classes the binder made for itself (arrays of a type) carry no declarations.
            if (cls != nullptr && lua_istable(L, -1) && !cls->autoBind)
                api.classes.push_back(ReadClass(L, cls, lua_gettop(L)));
            lua_pop(L, 1);
        }
    }
    lua_settop(L, top);
    for (auto& [name, values] : detail::EnumValues(L)) api.enums.push_back({name, values});
    for (auto& [name, set] : detail::FreeFunctions(L)) api.functions.push_back(FromSet(name, *set, false));
    auto byName = [](const auto& a, const auto& b) { return a.name < b.name; };
    std::sort(api.classes.begin(), api.classes.end(), byName);
    std::sort(api.enums.begin(), api.enums.end(), byName);
    std::sort(api.functions.begin(), api.functions.end(), byName);
    for (auto& e : api.enums)
        std::sort(e.values.begin(), e.values.end(), [](auto& a, auto& b) { return a.second != b.second ? a.second < b.second : a.first < b.first; });
    return api;
}

std::string WriteLuaAnnotations(const ApiDescription& api) {
    std::ostringstream o;
    o << "---@meta\n"
         "-- The script API of quorbel, written by `quorbel --api-annotations` from the binder's own\n"
         "-- records: every class, property, method and enumeration scripts can reach. Arrays handed\n"
         "-- to scripts count from 0 and have a Length.\n\n";
    // Namespace tables first, each once, shortest first.
    std::set<std::string> spaces;
    auto addSpaces = [&](const std::string& qualified) {
        for (std::size_t dot = qualified.find('.'); dot != std::string::npos; dot = qualified.find('.', dot + 1))
            spaces.insert(qualified.substr(0, dot));
    };
    for (const auto& c : api.classes) addSpaces(c.name);
    for (const auto& e : api.enums) addSpaces(e.name);
    for (const auto& f : api.functions) addSpaces(f.name);
    std::set<std::string> named;
    for (const auto& c : api.classes) named.insert(c.name);
    std::vector<std::string> order(spaces.begin(), spaces.end());
    std::stable_sort(order.begin(), order.end(), [](auto& a, auto& b) { return std::count(a.begin(), a.end(), '.') < std::count(b.begin(), b.end(), '.'); });
    for (const std::string& s : order)
        if (!named.count(s)) o << s << (s.find('.') == std::string::npos ? " = {}\n" : " = {}\n");
    if (!order.empty()) o << "\n";

    for (const auto& c : api.classes) {
        o << "---@class " << c.name << (c.base.empty() ? "" : " : " + c.base) << "\n";
        for (const auto& p : c.properties)
            o << "---@field " << p.name << " " << p.type << (p.writable ? "" : " read-only") << "\n";
        for (const auto& p : c.staticProperties)
            o << "---@field " << p.name << " " << p.type << " class-wide" << (p.writable ? "" : ", read-only") << "\n";
        // Calling the class table constructs, like Class.New.
        for (const auto& f : c.statics)
            if (f.name == "New")
                for (const auto& s : f.overloads) o << "---@overload " << FunType(s, "") << "\n";
        o << c.name << " = {}\n\n";
        for (const auto& f : c.statics) WriteFunction(o, c.name, f, false);
        for (const auto& f : c.methods) WriteFunction(o, c.name, f, true);
    }
    // Enumerations after the classes: some live in a class table (Image.Type).
    for (const auto& e : api.enums) {
        o << "---@enum " << e.name << "\n" << e.name << " = {\n";
        for (const auto& [n, v] : e.values) {
            std::ostringstream num;
            num.precision(17);
            num << v;
            o << "    " << (IsIdentifier(n) ? n : "[\"" + n + "\"]") << " = " << num.str() << ",\n";
        }
        o << "}\n\n";
    }
    for (const auto& f : api.functions) {
        const auto dot = f.name.rfind('.');
        if (dot == std::string::npos) {
            ApiFunction g = f;
            // A global function: "function name(...)".
            std::ostringstream tmp;
            WriteFunction(tmp, "", g, false);
            std::string text = tmp.str();
            const auto pos = text.find("function .");
            if (pos != std::string::npos) text.erase(pos + 9, 1);
            o << text;
        } else {
            ApiFunction g = f;
            g.name = f.name.substr(dot + 1);
            WriteFunction(o, f.name.substr(0, dot), g, false);
        }
    }
    return o.str();
}

// Text inside a Markdown table cell: a bar would end the cell, even in a code span.
static std::string Cell(const std::string& s) {
    std::string out;
    for (char ch : s) out += ch == '|' ? std::string("\\|") : std::string(1, ch);
    return out;
}

std::string WriteMarkdownReference(const ApiDescription& api) {
    std::ostringstream o;
    auto sig = [](const ApiSignature& s) {
        std::vector<std::string> ps;
        for (std::size_t i = 0; i < s.params.size(); ++i) ps.push_back(s.params[i].type + (s.params[i].optional ? "?" : ""));
        std::string r = "(" + Join(ps, ", ") + ")";
        if (!s.returns.empty()) r += " → " + Join(s.returns, ", ");
        return Cell(r);
    };
    o << "# Script API reference\n\n"
         "Generated by `quorbel --api-annotations FILE --api-reference docs/api-reference.md` (`make\n"
         "api-docs`) from the binder's own records, the same source as the Lua annotation file, so it\n"
         "lists exactly what scripts can reach. Do not edit it by hand: regenerate it after changing a\n"
         "binding (the test `api_reference_current` fails while it is stale). `?` marks an optional\n"
         "argument; arrays count from 0; parameters are numbered since C++ keeps no names.\n\n";
    o << "Classes: ";
    for (std::size_t i = 0; i < api.classes.size(); ++i) o << (i ? ", " : "") << "`" << api.classes[i].name << "`";
    o << "\n\n";
    for (const auto& c : api.classes) {
        o << "## " << c.name << "\n\n";
        if (!c.base.empty()) o << "Derives from `" << c.base << "`.";
        if (c.isValue) o << (c.base.empty() ? "" : " ") << "A value type: copied in and out.";
        if (!c.base.empty() || c.isValue) o << "\n\n";
        if (!c.properties.empty() || !c.staticProperties.empty()) {
            o << "| Property | Type | |\n|---|---|---|\n";
            for (const auto& p : c.properties) o << "| `" << p.name << "` | `" << Cell(p.type) << "` | " << (p.writable ? "read-write" : "read-only") << " |\n";
            for (const auto& p : c.staticProperties)
                o << "| `" << c.name << "." << p.name << "` | `" << Cell(p.type) << "` | class-wide, " << (p.writable ? "read-write" : "read-only") << " |\n";
            o << "\n";
        }
        if (!c.methods.empty() || !c.statics.empty()) {
            o << "| Function | Arguments → results |\n|---|---|\n";
            for (const auto& f : c.statics)
                for (const auto& s : f.overloads) o << "| `" << c.name << "." << f.name << "` | `" << sig(s) << "` |\n";
            for (const auto& f : c.methods)
                for (const auto& s : f.overloads) o << "| `:" << f.name << "` | `" << sig(s) << "` |\n";
            o << "\n";
        }
        if (!c.metamethods.empty()) o << "Operators: `" << Join(c.metamethods, "`, `") << "`\n\n";
    }
    if (!api.enums.empty()) {
        o << "## Enumerations\n\n";
        for (const auto& e : api.enums) {
            o << "- `" << e.name << "`: ";
            std::vector<std::string> vs;
            for (const auto& [n, v] : e.values) {
                std::ostringstream num;
                num << v;
                vs.push_back("`" + n + "` " + num.str());
            }
            o << Join(vs, ", ") << "\n";
        }
        o << "\n";
    }
    if (!api.functions.empty()) {
        o << "## Functions\n\n| Function | Arguments → results |\n|---|---|\n";
        for (const auto& f : api.functions)
            for (const auto& s : f.overloads) o << "| `" << f.name << "` | `" << sig(s) << "` |\n";
    }
    return o.str();
}

}  // namespace lua
