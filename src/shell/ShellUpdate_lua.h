// What the update driver's script surface shares with other script surfaces that forward to it
// (the network manager's OnCheckDownLoad). Header-only: script surfaces do not link each other.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/core/FrameTask.h"
#include "lua/Array.h"
#include "lua/LuaFunction.h"
#include "update/UpdateDriver.h"

namespace AppFramework {

// A (name, value) pair as scripts hold it ("AppFramework.Update.NamePair"); std::pair itself
// would cross as two results.
struct NamePair {
    NamePair() = default;
    NamePair(std::string key, std::string value) : Key(std::move(key)), Value(std::move(value)) {}
    std::string Key;
    std::string Value;
};

// Starts the driver's check of `lines`; `callback`, when set, gets the entries that need a
// download as an array of NamePair (Key = name, Value = local path).
inline engine::TaskHandle CheckFileListsForScripts(update::UpdateDriver& driver, std::vector<std::string> lines,
                                                   lua::LuaFunction callback) {
    return driver.OnCheckUpdateFileLists(std::move(lines), [callback](const std::vector<update::NamePath>& need) {
        std::vector<NamePair> pairs;
        pairs.reserve(need.size());
        for (const auto& [name, path] : need) pairs.push_back({name, path});
        callback.Call({lua::ScriptValue::Copy(lua::Array<NamePair>(std::move(pairs)))});
    });
}

}  // namespace AppFramework
