// labels: threads
// Pictures and purchases through the desktop native side: the Base64 picture entry (short
// texts, good and malformed pictures, the callback's clearing), the local picture file entry,
// the album and camera requests, the iOS store round trip, and the album and clipboard saves.
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <filesystem>

#include "engine/support/http_test_util.h"
#include "framework/support/EngineFixture.h"
#include "platform/CallApp.h"
#include "platform/NativeRecorder.h"
#include "platform/SimpleTools.h"

using namespace platform;
using engine::image::SpritePtr;
using engine::image::TexturePtr;

namespace {

std::string Base64(const std::vector<std::uint8_t>& bytes) {
    // Every 3 bytes, or part of 3, become 4 characters, and EVP_EncodeBlock also writes a closing
    // NUL. For 5 bytes that is 4 * 2 + 1 = 9; it returns 8, and the resize cuts the NUL off.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// A picture with unequal sides, so swapped width and height would show. The blue pixel sits in the
// corner opposite the red one, so reading it back at (2, 1) also catches a flipped picture.
std::vector<std::uint8_t> SmallPng() {
    engine::image::Texture t(3, 2);
    t.SetPixel(0, 0, {255, 0, 0, 255});
    t.SetPixel(2, 1, {0, 0, 255, 255});
    return t.EncodeToPNG();
}

// Puts a fresh recorder in place of the native side for each test, so calls can be checked by
// their text and answers can be scripted.
class CallAppTest : public qbtest::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        recorder = std::make_shared<NativeRecorder>();
        NativeBridge::SetCurrent(recorder);
        // CallApp keeps its callback and its instance in statics, which outlive a test. They are
        // reset here and again in TearDown, where it happens before the recorder and the engine
        // go.
        CallApp::ResetForTests();
    }
    void TearDown() override {
        CallApp::ResetForTests();
        NativeBridge::SetCurrent(nullptr);
        EngineFixture::TearDown();
    }
    // A picture request whose callback records what it got.
    void Request() {
        // Emptied first, so each case can expect exactly one entry. The recorder has no answer
        // queued for the request; the test plays the native side and hands over the picture text
        // itself.
        got.clear();
        CallApp::AppGetXiangChe([this](SpritePtr sp, TexturePtr tex) { got.push_back({sp, tex}); });
    }
    std::shared_ptr<NativeRecorder> recorder;
    std::vector<std::pair<SpritePtr, TexturePtr>> got;
};

// Each case makes a request, feeds in one text and expects one callback. Very short texts deliver
// two nulls with no error expected; malformed ones still deliver a sprite and texture, 4 x 4 in
// size, along with an error line.
TEST_F(CallAppTest, Base64PictureEntryDeliversOnceAndClearsTheCallback) {
    const std::string png = Base64(SmallPng());
    struct Case {
        const char* name;
        std::string text;
        bool delivered;  // a sprite and texture (false: none and none)
        int width, height;
        const char* errorLine;
    };
    // Each bad text breaks one rule. "ab$d" has a fitting length but a foreign character;
    // png.substr(1) leaves a length of 3 modulo 4; "QQ==QUFB" has 8 characters, but its '=' signs
    // stand in the middle; "hello" decodes well and then turns out to be no picture. Line breaks
    // inside a good text are accepted.
    const Case cases[] = {
        {"empty", "", false, 0, 0, nullptr},
        {"one character", "Q", false, 0, 0, nullptr},
        {"a PNG", png, true, 3, 2, nullptr},
        {"a PNG in lines", png.substr(0, 10) + "\r\n" + png.substr(10), true, 3, 2, nullptr},
        {"outside the alphabet", "ab$d", true, 4, 4, "not valid Base64"},
        {"length not a multiple of 4", png.substr(1), true, 4, 4, "not valid Base64"},
        {"padding inside", "QQ==QUFB", true, 4, 4, "misplaced '=' padding"},
        {"Base64 of no picture", Base64({'h', 'e', 'l', 'l', 'o'}), true, 4, 4, "Base64StringToTexture2D: "},
    };
    auto& app = CallApp::Ensure();
    for (const auto& c : cases) {
        Request();
        // A new capture for each case, so a line logged by an earlier case cannot satisfy this
        // one.
        qbtest::LogCapture lines;
        app.Base64StringToTexture2D(c.text);
        ASSERT_EQ(got.size(), 1u) << c.name;
        // The logged number is the length of the text as it came, so the case in lines counts its
        // CR and LF as well.
        EXPECT_TRUE(lines.Contains("Base64StringToTexture2D =" + std::to_string(c.text.size()))) << c.name;
        if (!c.delivered) {
            EXPECT_EQ(got[0].first, nullptr) << c.name;
            EXPECT_EQ(got[0].second, nullptr) << c.name;
        } else {
            ASSERT_NE(got[0].second, nullptr) << c.name;
            EXPECT_EQ(got[0].second->Width(), c.width) << c.name;
            EXPECT_EQ(got[0].second->Height(), c.height) << c.name;
            ASSERT_NE(got[0].first, nullptr);
            EXPECT_EQ(got[0].first->GetTexture(), got[0].second);
            EXPECT_EQ(got[0].first->Pivot().x, 0.f);
            EXPECT_EQ(got[0].first->GetRect().width, static_cast<float>(c.width));
            // Width 3 picks out the cases that carry the real PNG; the 4 x 4 texture has no pixel
            // this test knows.
            if (c.width == 3) {
                EXPECT_EQ(got[0].second->GetPixel(2, 1), (engine::image::Color32{0, 0, 255, 255})) << c.name;
            }
        }
        if (c.errorLine) {
            EXPECT_TRUE(lines.Contains(c.errorLine, engine::LogType::Error)) << c.name;
        }
        EXPECT_FALSE(CallApp::picMethodCallBack) << c.name;
        // Delivered once: a second picture finds no callback and only logs.
        app.Base64StringToTexture2D(png);
        EXPECT_EQ(got.size(), 1u) << c.name;
    }
}

// Four characters carry three bytes, less one for each '=': "aGk=" gives 2 bytes and "aGVsbG8h"
// gives 6. In "a===" the one character holds 6 bits, less than a byte, so it is refused. An empty
// text is refused as well, not decoded to an empty list.
TEST_F(CallAppTest, Base64DecoderBoundsTheInput) {
    std::string error;
    EXPECT_EQ(*CallApp::DecodeBase64("aGk=", &error), (std::vector<std::uint8_t>{'h', 'i'}));
    EXPECT_EQ(*CallApp::DecodeBase64("aGVsbG8h", &error), (std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o', '!'}));
    EXPECT_FALSE(CallApp::DecodeBase64("a===", &error));
    EXPECT_FALSE(CallApp::DecodeBase64("", &error));
    // Going 4 past the limit keeps the length's remainder modulo 4 the same as the limit's own.
    // The error text then proves that the size check refused it and not another one.
    const std::string huge(CallApp::kMaxBase64Chars + 4, 'A');
    EXPECT_FALSE(CallApp::DecodeBase64(huge, &error));
    EXPECT_NE(error.find("over the limit"), std::string::npos) << error;
}

// Checks the exact native call behind each request. Passing {} as the callback is allowed: the
// request goes out all the same.
TEST_F(CallAppTest, RequestsCallTheNativeSideByName) {
    struct Case {
        std::function<void()> call;
        const char* expect;
    };
    const Case cases[] = {
        {[] { CallApp::AppGetXiangChe({}); }, "activity.TakePhoto(\"takeSave\")"},
        {[] { CallApp::AppGetXiangJi({}); }, "activity.TakePhoto(\"takePhoto\")"},
        {[] { CallApp::iosOpenPhotoLibrary(true); }, "ios._iosOpenPhotoLibrary_allowsEditing()"},
        {[] { CallApp::iosOpenPhotoLibrary(false); }, "ios._iosOpenPhotoLibrary()"},
        {[] { CallApp::iosOpenPhotoAlbums(true); }, "ios._iosOpenPhotoAlbums_allowsEditing()"},
        {[] { CallApp::iosOpenPhotoAlbums(false); }, "ios._iosOpenPhotoAlbums()"},
        {[] { CallApp::iosOpenCamera(true); }, "ios._iosOpenCamera_allowsEditing()"},
        {[] { CallApp::iosOpenCamera(false); }, "ios._iosOpenCamera()"},
        {[] { CallApp::iosSaveImageToPhotosAlbum("/tmp/a.png"); }, "ios._iosSaveImageToPhotosAlbum(\"/tmp/a.png\")"},
        {[] { CallApp::IOSPay("gem_pack", 3, {}); }, "ios.BuyProduct(\"gem_pack\", 3)"},
    };
    for (const auto& c : cases) {
        c.call();
        // Looks at the newest recorded call, so the call under test must be the last one its
        // request makes.
        EXPECT_EQ(recorder->Calls().back().Describe(), c.expect);
    }
    // The receiver of the answers exists, once, and survives scene changes.
    ASSERT_NE(CallApp::instance.Get(), nullptr);
    // Native messages are addressed by object name, as the "CallApp" entries in the store test
    // show. The receiver therefore has to sit on an object with exactly this name, or the answers
    // would not find it.
    EXPECT_EQ(&CallApp::instance->GetSceneObject(), eng->Find("CallApp"));
    EXPECT_EQ(eng->FindObjectsOfType<CallApp>().size(), 1u);
}

TEST_F(CallAppTest, StoreRoundTripThroughNativeMessages) {
    std::vector<std::string> orders;
    NativeAnswer bought;
    // Two messages answer one purchase. The first is merely logged, while ProvideContent carries
    // the order, so the callback is expected once and not twice.
    bought.messages = {{"CallApp", "MoblePayCallBack", "ok"}, {"CallApp", "ProvideContent", "order-77"}};
    recorder->AddAnswer("ios.BuyProduct", bought);
    NativeAnswer failed;
    failed.messages = {{"CallApp", "MoblePayFailed", "cancelled"}};
    recorder->AddAnswer("ios.BuyProduct", failed);
    qbtest::LogCapture lines;
    CallApp::IOSPay("gem", 1, [&](std::optional<std::string> o) { orders.push_back(o.value_or("<none>")); });
    // Messages wait for the next engine step. IOSPay has returned by the time its callback runs,
    // so orders must be checked after this line.
    eng->Step(0.016);
    EXPECT_EQ(orders, (std::vector<std::string>{"order-77"}));
    EXPECT_TRUE(lines.Contains("~MoblePaySucceed ~~:ok"));
    // The purchase callback is kept: a later failure reaches it with none.
    NativeRecorder::Send({"CallApp", "MoblePayFailed", "x"});
    eng->Step(0.016);
    EXPECT_EQ(orders, (std::vector<std::string>{"order-77", "<none>"}));
    EXPECT_TRUE(lines.Contains("~MoblePayFailed ~~:x"));
    NativeRecorder::Send({"CallApp", "IOSToU", "hello"});
    NativeRecorder::Send({"CallApp", "SaveImageToPhotosAlbumCallBack", "saved"});
    std::string saved;
    // Set after the message was sent and still in time, because delivery happens in the step
    // below.
    CallApp::instance->CallBack_ImageSavedToAlbum = [&](const std::string& m) { saved = m; };
    eng->Step(0.016);
    EXPECT_TRUE(lines.Contains("[MsgFrom ios]hello"));
    EXPECT_TRUE(lines.Contains(" -- msg: saved"));
    EXPECT_EQ(saved, "saved");
}

TEST_F(CallAppTest, LocalPictureFileEntryLoadsFromThePersistentFolder) {
    qbtest::WriteFile(root / "persistent" / "shot.png", SmallPng());
    auto& app = CallApp::Ensure();
    Request();
    qbtest::LogCapture lines;
    // The refused name must leave the request open: the same callback receives the good file
    // later, and got then holds that one picture and nothing from this attempt.
    app.message("../outside.png");
    EXPECT_TRUE(lines.Contains("refused the file name", engine::LogType::Error));
    app.message("shot.png");
    EXPECT_TRUE(lines.Contains("CallApp message 方法"));
    // Bounded to 500 rounds, about a second of sleeping, so a picture that never comes fails the
    // check below instead of hanging the run.
    for (int i = 0; i < 500 && got.empty(); ++i) {
        eng->Step(0.016);
        if (got.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the file read runs on the HTTP worker
    }
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].second->Width(), 3);
}

TEST_F(CallAppTest, AlbumSaveReplacesTheFileAndHandsThePathToTheUiThread) {
    const auto path = root / "persistent" / "qr.png";
    // The old file is longer than the three new bytes, so a save that wrote over it without
    // truncating would leave a tail and fail the comparison.
    qbtest::WriteFile(path, std::string("old contents, longer than the new ones"));
    SimpleTools::SaveToAlbum("qr.png", {1, 2, 3});
    EXPECT_EQ(qbtest::ReadFile(path), std::string("\x01\x02\x03"));
    const auto& last = recorder->Calls().back();
    EXPECT_EQ(last.Describe(), "ziz.ezedev.adire.Tools.SaveToAlbum(\"<currentActivity>\", \"" + path.string() +
                                   "\") on the UI thread");
    SimpleTools::SaveToClipboard("invite code 42");
    EXPECT_EQ(recorder->Calls().back().Describe(),
              "ziz.ezedev.adire.Tools.SaveToClipboard(\"<currentActivity>\", \"invite code 42\") on the UI thread");
    // A failure on the UI thread never reaches the caller; one before the hand-over does.
    NativeAnswer uiFail;
    // The queued error is used up by the next SaveToAlbum call, so it cannot affect the saves that
    // follow.
    uiFail.error = "album full";
    recorder->AddAnswer("ziz.ezedev.adire.Tools.SaveToAlbum", uiFail);
    EXPECT_NO_THROW(SimpleTools::SaveToAlbum("qr.png", {4}));
    NativeAnswer noActivity;
    noActivity.error = "no activity";
    // Fetching the activity comes before the hand-over to the UI thread, so an error there is
    // thrown to the caller as NativeError.
    recorder->AddAnswer("playerClass.getStatic", noActivity);
    EXPECT_THROW(SimpleTools::SaveToAlbum("qr.png", {5}), NativeError);
    // A step to the parent, an absolute path, a climb through a subfolder and an empty name: four
    // ways to miss the persistent folder. They throw a plain runtime_error before anything is
    // written.
    for (const char* bad : {"../escape.png", "/etc/x.png", "a/../../b.png", ""})
        EXPECT_THROW(SimpleTools::SaveToAlbum(bad, {1}), std::runtime_error) << bad;
    // The persistent folder lies directly under root, so "../escape.png" would have landed here.
    EXPECT_FALSE(std::filesystem::exists(root / "escape.png"));
}

}  // namespace
