// labels: threads
// The network manager's HTTP transfers against a real HTTP server on 127.0.0.1 (cpp-httplib),
// with the real engine, Lua and bindings, the hooks set from Lua: a download to a file with
// progress, a 404, file and byte uploads, the head-image upload's "success" rule, the one-file
// asset download (written, PNG re-encoded, failed, too large for memory, cancelled), the head
// image shown on a RawImage or an Image, the image-pick placeholders, the quality level and the
// check-address request.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/image/ImageCodec.h"
#include "engine/log/LogStream.h"
#include "framework/Facade.h"
#include "framework/LuaManager.h"
#include "lua/LuaHost.h"
#include "engine/ui/Graphic.h"
#include "script/HttpRequest.h"
#include "script/NetworkManager.h"

using namespace std::chrono_literals;
using AppFramework::Facade;
using AppFramework::Manager::LuaManager;
using AppFramework::Manager::NetworkManager;

namespace {

// Falls back to the current directory when QB_SOURCE_DIR is unset, so without that variable the
// tests must be started from the source root to find their Lua scripts.
std::string ScriptsDir() {
    const char* src = std::getenv("QB_SOURCE_DIR");
    return std::string(src ? src : ".") + "/tests/script/netscripts";
}

// A file that cannot be opened gives an empty string, not an error, so a missing file shows up as
// a wrong size or content in the caller's check.
std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Two sides run at once: the test thread steps the engine and runs Lua, while the route handlers
// run on the HTTP server's threads. What the handlers write is therefore either guarded by the
// mutex or atomic.
class NetworkManagerHttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's files.
        root = std::filesystem::temp_directory_path() / ("qb_nmhttp_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "data");
        server.Get("/file", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(50000, 'f'), "application/octet-stream");
        });
        server.Get("/image", [](const httplib::Request&, httplib::Response& res) {
            engine::image::ImageData img;
            img.width = 2;
            img.height = 2;
            // Four bytes (RGBA) for each of the 2 x 2 pixels: 16.
            img.rgba.assign(16, 200);
            // Served as JPEG so that a PNG signature in the saved file proves the client
            // re-encoded the image and did not just store the body.
            const auto jpeg = engine::image::EncodeJpeg(img, 90);
            res.set_content(std::string(jpeg.begin(), jpeg.end()), "image/jpeg");
        });
        server.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            // Sends 1000 bytes every 20 ms for offsets 0 to 200000, which is 201 chunks or at
            // least 4 seconds. That leaves time to see progress and cancel while the transfer is
            // still running.
            res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
                if (offset > 200000) return false;
                std::this_thread::sleep_for(20ms);
                sink.write(std::string(1000, 's').data(), 1000);
                return true;
            });
        });
        server.Post("/upload", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex);
            // Takes both upload forms: a multipart "file" part, or else the plain request body.
            // The tests compare the stored bytes, not the form used.
            uploaded = req.has_file("file") ? req.get_file_value("file").content : req.body;
            res.set_content(req.has_param("fail") ? "no" : "upload success", "text/plain");
        });
        server.Get("/check", [this](const httplib::Request&, httplib::Response& res) {
            ++checks;
            res.set_content("ok", "text/plain");
        });
        server.Post("/fail", [](const httplib::Request&, httplib::Response& res) { res.set_content("rejected", "text/plain"); });
        // Binding happens here and not on the thread, so the port is known before the base URL is
        // built.
        port = server.bind_to_any_port("127.0.0.1");
        serverThread = std::thread([this] { server.listen_after_bind(); });
        base = "http://127.0.0.1:" + std::to_string(port);

        engine::EngineOptions opt;
        // Engine time moves with Step(), but the HTTP transfers take real time. The waiting loops
        // below therefore measure their deadlines with steady_clock.
        opt.clock = std::make_shared<engine::VirtualClock>();
        opt.settingsPath = ":memory:";
        opt.application.persistentDataPath = (root / "p").string();
        opt.application.dataPath = (root / "d").string();
        opt.application.temporaryCachePath = (root / "c").string();
        eng = std::make_unique<engine::Engine>(opt);
        // The facade is one object for the whole process, so managers left by an earlier test are
        // dropped before the new engine is bound.
        Facade::Instance().ResetForTests();
        Facade::Instance().Managers().BindEngine(eng.get());
        eng->CreateObject("GameManager");
        lua = Facade::Instance().Managers().AddManager<LuaManager>("LuaManager");
        LuaManager::SetConfigProvider([] {
            AppFramework::LuaManagerConfig c;
            c.debugMode = true;
            c.resolveFile = [](const std::string& file) { return ScriptsDir() + "/" + file; };
            return c;
        });
        lua->InitStart();
        nm = Facade::Instance().Managers().AddManager<NetworkManager>("NetworkManager");
        const std::string data = (root / "data").string() + "/";
        // The directory under which the tests place head.png and headimage/woman.png, which the
        // scripts then name by relative path or not at all. The lambda holds its own copy of the
        // string.
        NetworkManager::SetDataPathProvider([data] { return data; });
        // Completed transfers are appended to the global calls list, which take() hands over and
        // empties. File download progress goes to its own counter, which stays nil until the first
        // report, so it cannot disturb the exact comparisons on calls. The asset hook gets
        // progress and results alike.
        Lua(R"(
            nm = AppFramework.Manager.NetworkManager.instance
            nm.DownloadProgressChanged = function(got, total) progress = (progress or 0) + 1; lastTotal = total end
            nm.DownloadFileCompleted = function(ok, cancelled) calls[#calls + 1] = "file:" .. tostring(ok) .. "," .. tostring(cancelled) end
            nm.UploadFileCompleted = function(text) calls[#calls + 1] = "upload:" .. text end
            function assetHook(code, text) calls[#calls + 1] = "asset:" .. code .. ":" .. text end
        )");
    }
    void TearDown() override {
        // The providers and the body limit are static and outlive the fixture, so they are put
        // back here, or they would carry over into the next test.
        LuaManager::SetConfigProvider({});
        NetworkManager::SetDataPathProvider({});
        NetworkManager::MaxHttpBodyBytes = std::size_t{32} << 20;
        eng.reset();
        Facade::Instance().ResetForTests();
        // The server outlives the engine so that transfers still open at shutdown have a peer.
        // stop() must come before join(), because the thread sits in listen_after_bind() until
        // then.
        server.stop();
        serverThread.join();
        std::filesystem::remove_all(root);
    }
    // Returns the first result as text, "" when the chunk returns nothing and "<error>" when it
    // fails. Callers that ignore the result will notice a script error only through a later check.
    std::string Lua(const std::string& code) {
        std::vector<lua::ScriptValue> out;
        if (!lua->Host()->Run(code, "=test", &out)) return "<error>";
        return out.empty() ? "" : out[0].AsString();
    }
    // Steps frames until the scripts saw something (the transfers are real: bounded polling).
    std::string WaitCalls(int frames = 2) {
        std::string got;
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (got.empty() && std::chrono::steady_clock::now() < deadline) {
            eng->Step(0.02);
            got = Lua("return take()");
            if (got.empty()) std::this_thread::sleep_for(2ms);
        }
        // The frame that brought the first event counts as one, so the default of 2 steps one
        // more. A second report arriving there is joined with " | " and breaks the caller's exact
        // comparison, which catches duplicates.
        for (int i = 1; i < frames; ++i) {
            eng->Step(0.02);
            const std::string more = Lua("return take()");
            if (!more.empty()) got += " | " + more;
        }
        return got;
    }

    std::filesystem::path root;
    httplib::Server server;
    int port = 0;
    std::thread serverThread;
    std::string base;
    // Guards uploaded, which a server thread writes and the test thread reads.
    std::mutex mutex;
    std::string uploaded;
    std::atomic<int> checks{0};
    std::unique_ptr<engine::Engine> eng;
    LuaManager* lua = nullptr;
    NetworkManager* nm = nullptr;
};

TEST_F(NetworkManagerHttpTest, DownloadsToAFileWithProgressAndReportsFailure) {
    const auto file = (root / "got.bin").string();
    // URL and path are pasted into Lua source between single quotes, so a quote or backslash in
    // the temporary directory's path would break the chunk.
    Lua("nm:DownloadFileAsync('" + base + "/file', '" + file + "')");
    EXPECT_EQ(WaitCalls(), "file:true,false");
    EXPECT_EQ(Slurp(file).size(), 50000u);
    EXPECT_NE(Lua("return tostring(progress)"), "nil");
    Lua("nm:DownloadFileAsync('" + base + "/missing', '" + (root / "none.bin").string() + "')");
    EXPECT_EQ(WaitCalls(), "file:false,false");
    // A failed download must not leave even an empty file at the target path.
    EXPECT_FALSE(std::filesystem::exists(root / "none.bin"));
}

TEST_F(NetworkManagerHttpTest, UploadsAFileOrBytesAndTheHeadImageRule) {
    // An absent file is refused at once through the return value. The next WaitCalls() expects a
    // single event, so this refusal must not call the hook either.
    EXPECT_EQ(Lua("return tostring(nm:UploadFileAsync('" + base + "/upload', 'absent.png'))"), "false");
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // upload reads them.
    std::ofstream(root / "data" / "head.png") << "PNGDATA";
    EXPECT_EQ(Lua("return tostring(nm:UploadFileAsync('" + base + "/upload', 'head.png'))"), "true");
    EXPECT_EQ(WaitCalls(), "upload:upload success");
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(uploaded, "PNGDATA");
    }
    // C++ turns \\0 into \0, which Lua reads as a zero byte. The body is 3 + 1 + 5 = 9 bytes, and
    // the explicit length below keeps the comparison from stopping at the zero.
    EXPECT_EQ(Lua("return tostring(nm:UploadDataAsync('" + base + "/upload', 'raw\\0bytes'))"), "true");
    EXPECT_EQ(WaitCalls(), "upload:upload success");
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(uploaded, std::string("raw\0bytes", 9));
    }
    // This call blocks until the server has answered, since its return value depends on the reply.
    // Both routes answer with status 200, so it is the text, "upload success" against "rejected",
    // that decides.
    EXPECT_EQ(Lua("return tostring(nm:UpLoadHeaderFile('" + base + "/upload', 'head.png'))"), "true");
    EXPECT_EQ(Lua("return tostring(nm:UpLoadHeaderFile('" + base + "/fail', 'head.png'))"), "false");
    EXPECT_EQ(Lua("return tostring(nm:UpLoadHeaderFile('" + base + "/upload', 'absent.png'))"), "false");
}

// A maxBody of 0 keeps the default limit. The expected text also tells the loop whether the target
// file must exist afterwards.
struct AssetCase {
    const char* name;
    const char* path;
    int downType;
    std::size_t maxBody;
    const char* expected;
};

TEST_F(NetworkManagerHttpTest, OneFileAssetDownload) {
    const AssetCase cases[] = {
        {"stored as it came", "/file", 0, 0, "asset:101: "},
        {"image re-encoded as PNG", "/image", 1, 0, "asset:101: "},
        {"not found", "/missing", 0, 0, "asset:102:HTTP error 404"},
        {"too large for memory", "/file", 2, 1000, "asset:102:response body larger than 1000 bytes"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.maxBody) NetworkManager::MaxHttpBodyBytes = c.maxBody;
        // Each case gets its own file name (asset1, asset2 and so on), so a file from an earlier
        // case cannot satisfy or spoil the existence check.
        const auto local = (root / ("asset" + std::to_string(++n))).string();
        Lua("nm:OnDownAsset('" + base + c.path + "', '" + local + "', assetHook, " + std::to_string(c.downType) + ")");
        EXPECT_EQ(WaitCalls(), c.expected);
        const bool ok = std::string(c.expected) == "asset:101: ";
        EXPECT_EQ(std::filesystem::exists(local), ok);
        if (ok && c.downType == 1) {
            // A PNG file starts with the byte 0x89 followed by the letters "PNG", hence the three
            // characters from index 1.
            EXPECT_EQ(Slurp(local).substr(1, 3), "PNG");
        } else if (ok) {
            EXPECT_EQ(Slurp(local).size(), 50000u);
        }
        EXPECT_FALSE(nm->Downloading());
        NetworkManager::MaxHttpBodyBytes = std::size_t{32} << 20;
    }
}

TEST_F(NetworkManagerHttpTest, AssetDownloadReportsProgressAndCanBeCancelled) {
    Lua("nm:OnDownAsset('" + base + "/slow', '" + (root / "slow.bin").string() + "', assetHook, 0)");
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < deadline) {
        eng->Step(0.02);
        // Progress is polled: DownFile() passes the current state to the hook, so it has to be
        // called in every round.
        Lua("nm:DownFile()");
        if (!Lua("return take()").empty()) break;  // a progress report ("asset:N: ")
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(nm->Downloading());
    Lua("nm:ExitDown()");
    EXPECT_FALSE(nm->Downloading());
    // Gives a late completion from the cancelled transfer several frames in which to reach the
    // hook before the list is checked.
    for (int i = 0; i < 5; ++i) eng->Step(0.02);
    Lua("nm:DownFile()");  // no download, no hook
    EXPECT_EQ(Lua("return take()"), "");
    EXPECT_FALSE(std::filesystem::exists(root / "slow.bin"));
}

// Collects log messages for as long as it lives. The listener can be called from other threads,
// hence the mutex, and it captures this, so the destructor must remove it.
struct LogLines {
    LogLines() {
        id = engine::Log().AddThreadedListener([this](const std::string& m, const std::string&, engine::LogType) {
            std::lock_guard<std::mutex> lock(mutex);
            lines.push_back(m);
        });
    }
    ~LogLines() { engine::Log().RemoveListener(id); }
    bool Has(const std::string& part) {
        std::lock_guard<std::mutex> lock(mutex);
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
    engine::LogStream::ListenerId id{};
    std::mutex mutex;
    std::vector<std::string> lines;
};

TEST_F(NetworkManagerHttpTest, TheHeadImageGoesToARawImageOrAnImage) {
    LogLines log;
    auto* raw = &eng->CreateObject("rawHead").AddComponent<engine::ui::RawImage>();
    auto* image = &eng->CreateObject("imageHead").AddComponent<engine::ui::Image>();
    eng->CreateObject("badHead").AddComponent<engine::ui::RawImage>();
    Lua("nm:GetLoadHeaderFile('" + base + "/image', GameObject.Find('rawHead'))");
    Lua("nm:GetLoadHeaderFile('" + base + "/image', GameObject.Find('imageHead'))");
    Lua("nm:GetLoadHeaderFile('" + base + "/missing', GameObject.Find('badHead'))");
    // A second way to fail: the request succeeds, but 50000 letters are not an image. Neither this
    // nor the 404 may leave a texture on badHead.
    Lua("nm:GetLoadHeaderFile('" + base + "/file', GameObject.Find('badHead'))");
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while ((!raw->texture() || !image->sprite() || !log.Has("Downd imt to RawImage error")) &&
           std::chrono::steady_clock::now() < deadline) {
        eng->Step(0.02);
        std::this_thread::sleep_for(2ms);
    }
    ASSERT_TRUE(raw->texture());
    EXPECT_EQ(raw->texture()->Width(), 2);
    ASSERT_TRUE(image->sprite());
    EXPECT_EQ(image->sprite()->GetTexture()->Height(), 2);
    EXPECT_EQ(image->sprite()->PivotPixels().x, 0.f);
    EXPECT_TRUE(log.Has("Downd img error"));
    EXPECT_TRUE(log.Has(base + "/missing"));
    EXPECT_TRUE(log.Has("Downd imt to RawImage error"));
    EXPECT_FALSE(eng->Find("badHead")->GetComponent<engine::ui::RawImage>()->texture());
}

TEST_F(NetworkManagerHttpTest, PhotoAndCameraPlaceholdersQualityAndTheCheckRequest) {
    LogLines log;
    engine::image::ImageData img;
    img.width = 3;
    img.height = 2;
    // 3 x 2 pixels of four bytes each: 24. Unequal sides would expose swapped width and height.
    img.rgba.assign(24, 90);
    const auto png = engine::image::EncodePng(img);
    std::filesystem::create_directories(root / "data" / "headimage");
    std::ofstream(root / "data" / "headimage" / "woman.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // The callback must run before CallPhoto() returns, because got is read in the same chunk. The
    // text is texture width x height, then sprite width, then the pivot's x: "3x2:3:0".
    EXPECT_EQ(Lua("local got; nm:CallPhoto(function(sprite, tex) got = tex.width .. 'x' .. tex.height .. ':' .. "
                  "sprite.rect.width .. ':' .. sprite.pivot.x end); return got"),
              "3x2:3:0");
    EXPECT_EQ(Lua("local got = 'not called'; nm:CallCamera(function() got = 'called' end); return got"), "not called");
    EXPECT_TRUE(log.Has("文件不存在"));

    float stored = -1;
    // The lambda refers to the local variable stored, so it has to be removed again before the
    // test returns.
    NetworkManager::SetGameQualityStore([&](float q) { stored = q; });
    Lua("nm:SetGameQuality(4)");
    EXPECT_EQ(eng->GetApplication().QualityLevel(), 4);
    EXPECT_EQ(stored, 4.f);
    NetworkManager::SetGameQualityStore({});
    EXPECT_EQ(Lua("return nm:GetIphoneADID()"), eng->GetApplication().DeviceUniqueIdentifier());
    EXPECT_FALSE(eng->GetApplication().DeviceUniqueIdentifier().empty());
    // The first four calls need only run without a script error, which would turn the expected ""
    // into "<error>".
    EXPECT_EQ(Lua("nm:AppInitIAPManager(); nm:ServerBuyOk('1'); nm:openOtherApps('a'); nm:RquestInfo('n', 'c', 'u', 'i'); "
                  "return nm:GetADID()"),
              "");

    AppFramework::Manager::HttpRequest::SetUrlProvider([this] { return base + "/check"; });
    Facade::Instance().Managers().AddManager<AppFramework::Manager::HttpRequest>("HttpRequest");
    Lua("AppFramework.Manager.HttpRequest.instance:Requst()");
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // The handler counts on a server thread, so the loop polls the atomic counter while stepping
    // frames.
    while (checks == 0 && std::chrono::steady_clock::now() < deadline) {
        eng->Step(0.02);
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_EQ(checks, 1);
    AppFramework::Manager::HttpRequest::SetUrlProvider({});
}

}  // namespace
