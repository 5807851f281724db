// The host: native modules, require through the script source, and "pb" - whose bytes are
// cross-read by protoc --decode (a second, independent protobuf implementation of the format).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "LuaTestUtil.h"
#include "lua/ScriptSource.h"

namespace {

namespace fs = std::filesystem;

// ScriptsDir ends in a slash, so this resolves to the fixtures folder beside scripts.
std::string Fixtures() { return qbtest::ScriptsDir() + "../fixtures"; }

// Collects standard output until end of file. The exit status is dropped and a failed popen gives
// an empty string, so callers judge by the text or by the files produced, and add 2>&1 to see
// errors.
std::string RunCommand(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// Binary mode keeps the bytes unchanged; a file that can't be opened reads as empty.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(Host, ModulesAndRequire) {
    qbtest::CapturedLog log;
    auto host = qbtest::MakeHost(log);
    auto failures = qbtest::RunCases(*host, "host_cases");
    EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures) << "\n" << log.All();
}

// A trailing .lua in any case is dropped before dots become slashes, then .lua is added: "a.b.lua"
// becomes a/b.lua. Plain "lua" has no dot, so it is a name and not a suffix.
TEST(Host, ModuleFileNames) {
    struct Case { const char* module; const char* file; } cases[] = {
        {"System/Main", "System/Main.lua"}, {"Logic.Network", "Logic/Network.lua"},
        {"a.b.lua", "a/b.lua"}, {"x.LUA", "x.lua"}, {"lua", "lua.lua"}, {"Main", "Main.lua"},
    };
    for (auto& c : cases) EXPECT_EQ(lua::ModuleFileName(c.module), c.file) << c.module;
}

// Climbing out with ".." and absolute paths give the same empty result as a file that doesn't
// exist.
TEST(Host, FolderSourceRefusesEscapes) {
    lua::FolderScriptSource src({qbtest::ScriptsDir() + "modules"});
    EXPECT_TRUE(src.Read("sub/thing.lua").has_value());
    EXPECT_FALSE(src.Read("../testlib.lua").has_value());
    EXPECT_FALSE(src.Read("/etc/passwd").has_value());
    EXPECT_FALSE(src.Read("sub/none.lua").has_value());
}

TEST(Host, DoFileAndPrintGoToTheLog) {
    qbtest::CapturedLog log;
    auto host = qbtest::MakeHost(log);
    EXPECT_TRUE(host->DoString("print('hello', 1, nil, true)"));
    EXPECT_TRUE(log.Contains(lua::LogLevel::Info, "hello\t1\tnil\ttrue")) << log.All();
    // The log names the mapped file, extension included, not just the module that was asked for.
    EXPECT_FALSE(host->DoFile("Missing/Module"));
    EXPECT_TRUE(log.Contains(lua::LogLevel::Error, "Missing/Module.lua")) << log.All();
    EXPECT_FALSE(host->DoString("this is not lua"));
    EXPECT_FALSE(host->DoString("error('raised')"));
    EXPECT_TRUE(log.Contains(lua::LogLevel::Error, "raised")) << log.All();
}

// Compiles demo.proto with protoc for each test and leaves the descriptor bytes in the Lua global
// DESC, where the scripts load them. protoc must be on the PATH.
class Pb : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's folder.
        dir_ = fs::temp_directory_path() / ("qb_pb_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        desc_ = dir_ / "demo.desc";
        std::string cmd = "protoc -I " + Fixtures() + " --include_imports --descriptor_set_out=" + desc_.string() +
                          " demo.proto 2>&1";
        std::string out = RunCommand(cmd);
        // With no exit status to check, the output file shows whether protoc worked. A failure
        // here stops SetUp before the host exists and prints what protoc said.
        ASSERT_TRUE(fs::exists(desc_)) << out;
        host_ = qbtest::MakeHost(log_);
        std::string bytes = ReadFile(desc_);
        // Pushed with an explicit length because descriptor bytes may contain zeros.
        lua_pushlstring(host_->L(), bytes.data(), bytes.size());
        lua_setglobal(host_->L(), "DESC");
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_, desc_;
    qbtest::CapturedLog log_;
    std::unique_ptr<lua::LuaHost> host_;
};

TEST_F(Pb, ScriptCases) {
    auto failures = qbtest::RunCases(*host_, "pb_cases");
    EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures) << "\n" << log_.All();
}

TEST_F(Pb, ProtocReadsWhatWeWrite) {
    auto failures = qbtest::RunCases(*host_, "pb_cases");  // defines PLAYER, loads DESC
    ASSERT_TRUE(failures.empty());
    std::vector<lua::ScriptValue> out;
    ASSERT_TRUE(host_->Run("return pb.encode('demo.Player', PLAYER)", "=encode", &out)) << log_.All();
    ASSERT_EQ(out.size(), 1u);
    fs::path bin = dir_ / "player.bin";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // protoc opens it.
    std::ofstream(bin, std::ios::binary) << out[0].AsString();
    std::string text = RunCommand("protoc -I " + Fixtures() + " --decode=demo.Player demo.proto < " + bin.string() + " 2>&1");
    // Values chosen to expose lost precision: id is 2^64 - 1 and balance is -(2^53 + 1), which a
    // double can't hold. Scores keep their 3, 1, 2 order, while the map entries appear by key.
    const char* expected =
        "id: 18446744073709551615\n"
        "name: \"Wu Song\"\n"
        "pos {\n  x: -5\n  y: 1.5\n}\n"
        "kind: KIND_FISH\n"
        "path {\n  x: 1\n}\n"
        "path {\n  x: 2\n  y: 0.25\n}\n"
        "scores: 3\nscores: 1\nscores: 2\n"
        "items {\n  key: \"axe\"\n  value: 2\n}\n"
        "items {\n  key: \"bow\"\n  value: 3\n}\n"
        "items {\n  key: \"sword\"\n  value: 1\n}\n"
        "blob: \"\\000\\377\\001\"\n"
        "vip: true\n"
        "balance: -9007199254740993\n"
        "phone: \"555\"\n"
        "friend {\n  id: 7\n  name: \"Lin Chong\"\n}\n";
    // The comparison is exact, so a warning from protoc, merged in by 2>&1, would fail it too.
    EXPECT_EQ(text, expected);
}

}  // namespace
