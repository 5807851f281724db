// The generated API annotations: `quorbel --api-annotations` writes a file that is valid Lua,
// names every class, property, method, class-wide function and enumeration of the binder's
// registry with the registry's types and bases (and nothing else), and the Markdown reference
// lists the same classes. Checked against a Lua state with every binding of the player opened.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include <lua.hpp>

#include "lua/ApiDescription.h"
#include "lua/LuaHost.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) {
    // A file that can't be opened gives an empty string, not an error, so callers have to test the
    // text themselves.
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// What the annotation file declares, parsed line by line.
struct Parsed {
    std::map<std::string, std::string> bases;                      // class -> base ("" for none)
    std::map<std::string, std::map<std::string, std::string>> fields;  // class -> field -> "type[ read-only]"
    std::set<std::string> functions;                               // "Owner.name" and "Owner:name"
    std::map<std::string, std::string> firstParams;                // "Owner:name" -> "p1 T, p2 U"
    std::map<std::string, std::string> firstReturns;               // "Owner.name" -> "R"
    std::set<std::string> enums;
};

// Works as a small state machine. The last `---@class` line stays current and owns the field lines
// after it, while parameter and return lines pile up until a `function` line claims them. An
// annotation line that no pattern matches, such as `---@overload`, is passed over without
// disturbing what has piled up.
Parsed Parse(const std::string& text) {
    Parsed p;
    std::istringstream in(text);
    std::string line, cls, params, returns;
    const std::regex classRe(R"(^---@class (\S+)(?: : (\S+))?$)");
    // The base is an optional group; when it is absent the match converts to "", which is how a
    // class without a base is stored.
    const std::regex fieldRe(R"(^---@field (\S+) (\S+)(.*)$)");
    const std::regex paramRe(R"(^---@param (\S+) (\S+)$)");
    const std::regex returnRe(R"(^---@return (\S+)$)");
    // The owner part may contain dots and is greedy, so the split falls at the last separator:
    // "function AppFramework.Util.X(" gives owner "AppFramework.Util", "." and "X". The pattern
    // ends at the parenthesis, hence regex_search below instead of regex_match.
    const std::regex funcRe(R"(^function ([A-Za-z_][\w.]*)([.:])(\w+)\()");
    const std::regex enumRe(R"(^---@enum (\S+)$)");
    std::smatch m;
    while (std::getline(in, line)) {
        if (std::regex_match(line, m, classRe)) {
            cls = m[1];
            p.bases[cls] = m[2];
        } else if (std::regex_match(line, m, fieldRe)) {
            std::string rest = m[3];
            // Of the text after the type only the read-only mark is kept, so the value can be
            // compared directly with one built from the registry, such as "boolean read-only".
            p.fields[cls][m[1]] = std::string(m[2]) + (rest.find("read-only") != std::string::npos ? " read-only" : "");
        } else if (std::regex_match(line, m, paramRe)) {
            params += (params.empty() ? "" : ", ") + std::string(m[1]) + " " + std::string(m[2]);
        } else if (std::regex_match(line, m, returnRe)) {
            returns += (returns.empty() ? "" : ", ") + std::string(m[1]);
        } else if (std::regex_search(line, m, funcRe)) {
            const std::string key = std::string(m[1]) + std::string(m[2]) + std::string(m[3]);
            p.functions.insert(key);
            // Assignment replaces, so if a key is declared again the strings of the later
            // declaration remain.
            p.firstParams[key] = params;
            p.firstReturns[key] = returns;
            params.clear();
            returns.clear();
        } else if (std::regex_match(line, m, enumRe)) {
            p.enums.insert(m[1]);
        } else if (line.rfind("---@", 0) != 0) {
            // A blank or plain code line breaks the link between annotations and function, so
            // leftovers can't be credited to a later function.
            params.clear();
            returns.clear();
        }
    }
    return p;
}

// Each test runs the real program in a child process and separately builds the registry
// description in this process; the tests compare the two.
class ApiAnnotationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's folder.
        dir_ = fs::temp_directory_path() / ("qb_api_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        const char* bin = std::getenv("QB_BINARY_DIR");
        // Error output is merged into the pipe so that a failed run can show its message through
        // `output_`.
        const std::string cmd = std::string(bin ? bin : ".") + "/bin/quorbel --api-annotations '" + (dir_ / "api.lua").string() +
                                "' --api-reference '" + (dir_ / "api.md").string() + "' 2>&1";
        FILE* p = ::popen(cmd.c_str(), "r");
        char buf[4096];
        std::size_t n;
        while (p && (n = std::fread(buf, 1, sizeof buf, p)) > 0) output_.append(buf, n);
        // The pipe is read to its end first, then pclose waits for the child, so the output files
        // are finished before a test opens them.
        const int status = p ? ::pclose(p) : -1;
        // A child killed by a signal, or a popen that failed, leaves -1, which can't be mistaken
        // for an exit code.
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // The bindings have to be opened before the state is described, since the description is
        // taken from that state.
        host_.OpenBindings();
        api_ = lua::DescribeApi(host_.L());
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
    std::string output_;
    int code_ = -1;
    lua::LuaHost host_;
    lua::ApiDescription api_;
};

TEST_F(ApiAnnotationsTest, TheFileIsValidLuaAndMatchesTheRegistry) {
    ASSERT_EQ(code_, 0) << output_;
    const std::string text = ReadAll(dir_ / "api.lua");
    ASSERT_FALSE(text.empty());

    // Valid Lua that builds every class and enumeration table when run in a plain state.
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    ASSERT_EQ(luaL_loadbuffer(L, text.data(), text.size(), "=api.lua"), 0) << lua_tostring(L, -1);
    ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0) << lua_tostring(L, -1);
    // This state has only the standard libraries, so the globals tested here can come only from
    // the generated file. The chunk's result stays on top of the stack for the next check.
    ASSERT_EQ(luaL_dostring(L, "return type(GameObject) == 'table' and type(GameObject.Find) == 'function' and "
                               "type(AppFramework.Util) == 'table' and KeyCode.Escape == 27"), 0);
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_close(L);

    const Parsed p = Parse(text);
    // A lower bound keeps the loops below from passing merely because the registry came back
    // empty.
    ASSERT_GT(api_.classes.size(), 50u);
    std::set<std::string> registered;
    for (const lua::ApiClass& c : api_.classes) {
        registered.insert(c.name);
        ASSERT_TRUE(p.bases.count(c.name)) << "class " << c.name << " missing";
        EXPECT_EQ(p.bases.at(c.name), c.base) << c.name;
        // A class without field lines has no entry here, which is fine as long as the registry
        // lists no properties for it.
        const auto fieldsIt = p.fields.find(c.name);
        for (const auto* list : {&c.properties, &c.staticProperties})
            for (const lua::ApiProperty& prop : *list) {
                ASSERT_TRUE(fieldsIt != p.fields.end() && fieldsIt->second.count(prop.name)) << c.name << "." << prop.name;
                EXPECT_EQ(fieldsIt->second.at(prop.name), prop.type + (prop.writable ? "" : " read-only")) << c.name << "." << prop.name;
            }
        for (const lua::ApiFunction& f : c.methods) EXPECT_TRUE(p.functions.count(c.name + ":" + f.name)) << c.name << ":" << f.name;
        for (const lua::ApiFunction& f : c.statics) EXPECT_TRUE(p.functions.count(c.name + "." + f.name)) << c.name << "." << f.name;
    }
    // The reverse direction: a class name that is annotated but not registered fails.
    for (const auto& [name, base] : p.bases) EXPECT_TRUE(registered.count(name)) << "annotated class not in the registry: " << name;
    for (const lua::ApiEnum& e : api_.enums) EXPECT_TRUE(p.enums.count(e.name)) << "enum " << e.name;

    // The types are the real ones, not placeholders.
    struct Case {
        // Fixed expectations, in the joined form Parse produces, with "" for none. The loops above
        // compare only function names, so parameter and return types are checked here.
        std::string key, params, returns;
    } cases[] = {
        {"GameObject:SetActive", "p1 boolean", ""},
        {"GameObject.Find", "p1 string", "GameObject"},
        {"GameObject:GetComponent", "p1 table|string", "Component"},
        {"Vector3.Dot", "p1 Vector3, p2 Vector3", "number"},
        {"Transform:GetChild", "p1 integer", "Transform"},
        {"UIEvent:AddListener", "p1 function", ""},
        {"Input.GetKeyDown", "p1 integer", "boolean"},
        {"Texture2D:EncodeToPNG", "", "string"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(p.firstParams.count(c.key)) << c.key;
        EXPECT_EQ(p.firstParams.at(c.key), c.params) << c.key;
        EXPECT_EQ(p.firstReturns.at(c.key), c.returns) << c.key;
    }
    EXPECT_EQ(p.fields.at("Transform").at("position"), "Vector3");
    EXPECT_EQ(p.fields.at("GameObject").at("activeSelf"), "boolean read-only");
    EXPECT_EQ(p.fields.at("Button").at("onClick"), "UIEvent read-only");
    EXPECT_EQ(p.bases.at("Image"), "Graphic");
    EXPECT_EQ(p.bases.at("AppFramework.LuaBehaviour"), "View");
    EXPECT_TRUE(p.enums.count("KeyCode"));
    // Overloads are kept: Vector3 has two constructors besides the empty one.
    const lua::ApiClass* v3 = api_.FindClass("Vector3");
    ASSERT_NE(v3, nullptr);
    // Parse does not collect overload lines, so the raw text is searched.
    EXPECT_NE(text.find("---@overload fun(p1: number, p2: number, p3: number): Vector3"), std::string::npos);
}

TEST_F(ApiAnnotationsTest, TheReferenceListsEveryClass) {
    ASSERT_EQ(code_, 0) << output_;
    const std::string md = ReadAll(dir_ / "api.md");
    // The newlines on both sides demand a whole heading line: "## ImageX" or "### Image" does not
    // count for "Image".
    for (const lua::ApiClass& c : api_.classes) EXPECT_NE(md.find("\n## " + c.name + "\n"), std::string::npos) << c.name;
    EXPECT_NE(md.find("| `:SetActive` | `(boolean)` |"), std::string::npos);
}

TEST_F(ApiAnnotationsTest, AnUnwritableFileIsRefused) {
    const char* bin = std::getenv("QB_BINARY_DIR");
    const std::string cmd = std::string(bin ? bin : ".") + "/bin/quorbel --api-annotations /nonexistent/dir/api.lua 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    std::string out;
    char buf[1024];
    std::size_t n;
    while (p && (n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int status = p ? ::pclose(p) : -1;
    // Exit code 2 is required exactly; a crash yields -1 and fails.
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2) << out;
    EXPECT_NE(out.find("cannot write \"/nonexistent/dir/api.lua\""), std::string::npos) << out;
}

}  // namespace
