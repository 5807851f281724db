// ApiDescription: what the binder has declared in one Lua state, read back from its own class
// records (classes with bases, properties with types and writability, methods and class-wide
// functions with every overload's parameter and result types, metamethods, enums and free
// functions), and the two documents written from it: a Lua language-server annotation file and a
// Markdown reference. Because both come from the live records, they cannot drift from what
// scripts really get. Main thread (reads the state).
#pragma once

#include <string>
#include <vector>

#include "lua/ApiTypes.h"

struct lua_State;

namespace lua {

struct ApiFunction {
    std::string name;
    std::vector<ApiSignature> overloads;
};

struct ApiProperty {
    std::string name;
    std::string type;
    bool writable = false;
};

struct ApiClass {
    std::string name;  // qualified script name, "AppFramework.Util"
    std::string base;  // empty when none
    bool isValue = false;
    std::vector<ApiProperty> properties, staticProperties;
    std::vector<ApiFunction> methods, statics;  // statics include the constructor "New"
    std::vector<std::string> metamethods;
};

struct ApiEnum {
    std::string name;
    std::vector<std::pair<std::string, double>> values;  // sorted by value, then name
};

struct ApiDescription {
    std::vector<ApiClass> classes;      // sorted by name
    std::vector<ApiEnum> enums;         // sorted by name
    std::vector<ApiFunction> functions; // free functions by qualified name, sorted
    const ApiClass* FindClass(const std::string& name) const;
    const ApiEnum* FindEnum(const std::string& name) const;
};

ApiDescription DescribeApi(lua_State* L);

// "---@meta" file for the Lua language server: ---@class with bases, ---@field, functions with
// ---@param / ---@return and ---@overload, ---@enum tables.
std::string WriteLuaAnnotations(const ApiDescription& api);
// One section per class: its base, properties, methods and class-wide members with their types.
std::string WriteMarkdownReference(const ApiDescription& api);

}  // namespace lua
