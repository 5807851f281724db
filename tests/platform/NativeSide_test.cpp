// The desktop native side and the back-ends over it: the recorder's answers (in order, repeated,
// errors, by-reference arguments, messages), its journal with secrets hidden, its script file
// and the script's faults; the protection library's address record and the desktop back-end's
// address text; the Clink start.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>

#include "engine/support/http_test_util.h"
#include "framework/support/EngineFixture.h"
#include "platform/ClinkSDKBridge.h"
#include "platform/NativeRecorder.h"
#include "platform/WindowsSdk.h"
#include "shell/AppConst.h"

using namespace platform;

namespace {

// Gives each test its own recorder as the native side, and default AppConst values before and
// after, because several tests change those process-wide settings.
class NativeSideTest : public qbtest::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        AppFramework::AppConst::ResetToDefaults();
        recorder = std::make_shared<NativeRecorder>();
        NativeBridge::SetCurrent(recorder);
    }
    void TearDown() override {
        // The recorder is taken out while the engine still exists; the base class tears that down
        // last.
        NativeBridge::SetCurrent(nullptr);
        AppFramework::AppConst::ResetToDefaults();
        EngineFixture::TearDown();
    }
    // Writes down each message as "method:arg", so one sent without an argument reads "Hello:".
    struct Inbox : engine::Behaviour {
        std::vector<std::string> got;
        bool OnMessage(std::string_view method, std::string_view arg) override {
            got.push_back(std::string(method) + ":" + std::string(arg));
            return true;
        }
    };
    std::shared_ptr<NativeRecorder> recorder;
};

// Answers are queued by call name and used up in order, except one marked "repeat", which stays.
// GetSDKIP therefore gives "first" once and "always" from then on.
TEST_F(NativeSideTest, AnswersComeInOrderRepeatAndSendMessages) {
    auto& inbox = eng->CreateObject("Receiver").AddComponent<Inbox>();
    std::string error;
    ASSERT_TRUE(recorder->LoadScriptText(R"({
        "answers": [
          {"call": "activity.GetSDKIP", "result": "first"},
          {"call": "activity.GetSDKIP", "result": "always", "repeat": true},
          {"call": "activity.LoginWithFB", "messages": [{"object": "Receiver", "method": "FBLoginSuccess", "arg": "a|b"}]},
          {"call": "ios.BuyProduct", "error": "store closed"}
        ],
        "messages": [{"object": "Receiver", "method": "Hello"}]
      })", "script", &error)) << error;
    EXPECT_EQ(AsText(CallNative(kActivity, "GetSDKIP", {{1, false}})), "first");
    EXPECT_EQ(AsText(CallNative(kActivity, "GetSDKIP", {{1, false}})), "always");
    EXPECT_EQ(AsText(CallNative(kActivity, "GetSDKIP", {{1, false}})), "always");
    CallNative(kActivity, "LoginWithFB");
    // The scripted error arrives as a NativeError and is used up by it, so the same call just
    // below gets no answer instead of a second error.
    EXPECT_THROW(CallNative(kIos, "BuyProduct", {{std::string("gem"), false}, {3, false}}), NativeError);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(CallNative(kIos, "BuyProduct")));  // used up: no answer
    // Nothing is delivered inside the native call itself; messages wait for the engine step.
    EXPECT_TRUE(inbox.got.empty());
    eng->Step(0.016);
    // "Hello" comes first because the script's own messages are queued when it loads, while the
    // login message is queued later, when LoginWithFB is called.
    EXPECT_EQ(inbox.got, (std::vector<std::string>{"Hello:", "FBLoginSuccess:a|b"}));
    EXPECT_EQ(recorder->CountOf("activity.GetSDKIP"), 3u);
}

TEST_F(NativeSideTest, ScriptFaultsAreRefusedWholeNamingWhere) {
    struct Case {
        const char* text;
        const char* expect;
    };
    // Each text has one fault. 4294967296 is 2^32, one more than 32 bits can hold; "abc" has three
    // digits and so half a byte left over. Answers are counted from 0: in the "repeat" case answer
    // 0 is fine and the message has to name answer 1.
    const Case cases[] = {
        {"[1]", "not a JSON object"},
        {"{\"answers\": 3}", "\"answers\" must be a list"},
        {"{\"answers\": [{\"result\": 1}]}", "answer 0 needs a text \"call\""},
        {"{\"answers\": [{\"call\": \"a.b\", \"result\": 4294967296}]}", "32-bit"},
        {"{\"answers\": [{\"call\": \"a.b\", \"out\": [{\"hex\": \"abc\"}]}]}", "odd number of hex digits"},
        {"{\"answers\": [{\"call\": \"a.b\", \"out\": [{\"hex\": \"zz\"}]}]}", "not a hex digit"},
        {"{\"answers\": [{\"call\": \"a.b\"}, {\"call\": \"a.c\", \"repeat\": 1}]}", "answer 1 \"repeat\""},
        {"{\"messages\": [{\"object\": \"x\"}]}", "needs texts"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(recorder->LoadScriptText(c.text, "s.json", &error)) << c.text;
        // The name passed to LoadScriptText has to lead the message, so a reader knows which
        // script to mend.
        EXPECT_NE(error.find("s.json: "), std::string::npos) << error;
        EXPECT_NE(error.find(c.expect), std::string::npos) << c.text << " -> " << error;
    }
    // Nothing of a refused script was used.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(CallNative("a", "b")));
    std::string error;
    // A missing file is reported through the return value and the error text, like a faulty
    // script, and not by an exception.
    EXPECT_FALSE(recorder->LoadScript((root / "missing.json").string(), &error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos);
}

TEST_F(NativeSideTest, JournalHasOneObjectPerCallAndNeverASecret) {
    const auto path = root / "journal.jsonl";
    // Set before the first call, since the rows are expected to match the calls made from here on.
    ASSERT_TRUE(recorder->SetJournal(path.string()));
    AppFramework::AppConst::UseAppvest = true;
    AppFramework::AppConst::appvestAppId = "0123456789abcdef0123456789abcdef";
    AppFramework::AppConst::appvestAppKey = "S3CR3TKEYBASE64==";
    NativeAnswer ok;
    // Result 0 is what Init takes as success; the test after this one uses 7 for a failure.
    ok.result = 0;
    recorder->AddAnswer("appvest.init", ok);
    qbtest::LogCapture lines;
    WindowsSdk().Init();
    CallNative(kActivity, "TakePhoto", {{std::string("takeSave"), false}});
    std::ifstream in(path);
    std::vector<nlohmann::json> rows;
    // The file is read while the recorder still has it in use, so each row must be written out by
    // the time its call returns. A half-written row would make parse throw.
    for (std::string line; std::getline(in, line);) rows.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["call"], "appvest.init");
    // A hidden argument keeps its place in the list as an object, so a reader still sees how many
    // arguments the call had.
    EXPECT_EQ(rows[0]["args"][0], nlohmann::json({{"secret", true}}));
    EXPECT_EQ(rows[0]["result"], 0);
    EXPECT_EQ(rows[1]["call"], "activity.TakePhoto");
    EXPECT_EQ(rows[1]["args"][0], "takeSave");
    const std::string all = qbtest::ReadFile(path);
    // Searching for the beginning of each secret also catches one that was written in shortened
    // form.
    EXPECT_EQ(all.find("S3CR3T"), std::string::npos);
    EXPECT_EQ(all.find("0123456789abcdef"), std::string::npos);
    // The success line is expected at Error level, just as the failure line is, so the level does
    // not tell the two apart.
    EXPECT_TRUE(lines.Contains("初始化成功++++++++++++", engine::LogType::Error));
    EXPECT_TRUE(lines.Contains("[native] appvest.init(<secret>, <secret>)"));
    for (const auto& m : lines.Messages()) EXPECT_EQ(m.find("S3CR3T"), std::string::npos) << m;
}

TEST_F(NativeSideTest, AppvestStartsOnlyWhenSwitchedOnAndReportsFailure) {
    // With the switch off, Init must return without touching the native side, so the count stays
    // 0. The same call with the switch on then reaches the library and receives the 7.
    WindowsSdk().Init();  // UseAppvest off by default
    EXPECT_EQ(recorder->CountOf("appvest.init"), 0u);
    AppFramework::AppConst::UseAppvest = true;
    qbtest::LogCapture lines;
    NativeAnswer bad;
    bad.result = 7;
    recorder->AddAnswer("appvest.init", bad);
    WindowsSdk().Init();
    EXPECT_TRUE(lines.Contains("初始化失败", engine::LogType::Error));
}

// The record is a 32-byte text field followed by a 4-byte port, low byte first, 36 bytes in all.
// The second half checks how GetSDKIP turns such a record into "address-port" text.
TEST_F(NativeSideTest, AddressRecordLayoutAndTheDesktopAddressText) {
    security_connection_t rec{"192.168.10.20", 40001};
    const auto bytes = rec.ToBytes();
    ASSERT_EQ(bytes.size(), 36u);
    // Building the string from a bare pointer works because ToBytes leaves a NUL behind the
    // address.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data())), "192.168.10.20");
    EXPECT_EQ(bytes[32], 0x41);  // 40001 = 0x9C41, little-endian
    EXPECT_EQ(bytes[33], 0x9C);
    EXPECT_EQ(bytes[34], 0);
    // A text filling the whole field leaves no room for its NUL: refused, never read past.
    std::vector<std::uint8_t> full(36, 'x');
    EXPECT_FALSE(security_connection_t::FromBytes(full));
    // One byte short of a whole record is refused too.
    EXPECT_FALSE(security_connection_t::FromBytes(std::vector<std::uint8_t>(35, 0)));
    // A long address is cut so its NUL fits.
    EXPECT_EQ(security_connection_t::FromBytes(security_connection_t{std::string(40, 'a'), 1}.ToBytes())->ip.size(), 31u);

    // An rc of nullopt leaves the answer without a result, and an out of nullopt leaves the
    // by-reference buffer without new bytes.
    struct Case {
        const char* name;
        std::optional<std::int32_t> rc;
        std::optional<std::vector<std::uint8_t>> out;
        const char* expect;
    };
    const Case cases[] = {
        {"success", 0, security_connection_t{"10.1.2.3", 9001}.ToBytes(), "10.1.2.3-9001"},
        {"negative port in plain decimal", 0, security_connection_t{"10.1.2.3", -5}.ToBytes(), "10.1.2.3--5"},
        {"library failure", 3, security_connection_t{"10.1.2.3", 9001}.ToBytes(), "127.0.0.1-80"},
        {"no answer at all", std::nullopt, std::nullopt, "127.0.0.1-80"},
        {"unreadable record", 0, std::vector<std::uint8_t>(36, 'z'), "127.0.0.1-80"},
    };
    for (const auto& c : cases) {
        NativeAnswer a;
        if (c.rc) a.result = *c.rc;
        if (c.out) a.out = {*c.out};
        recorder->AddAnswer("appvest.getServerIPAndPort", a);
        qbtest::LogCapture lines;
        EXPECT_EQ(WindowsSdk().GetSDKIP(9001), c.expect) << c.name;
        // The buffer is described by its size and not its contents, so this text is the same for
        // all the cases.
        EXPECT_EQ(recorder->Calls().back().Describe(), "appvest.getServerIPAndPort(<36 bytes>, \"127.0.0.1\", 9001)");
        // Wrapped in std::string because == between two C strings would compare their addresses.
        if (std::string(c.name) == "success") {
            EXPECT_TRUE(lines.Contains("ip++++++++++++>>>:10.1.2.3-9001"));
        }
    }
}

// Here 150 alone counts as connected, and 0 is a failure, unlike in appvest.init. A missing answer
// becomes -1. In each case the caller gets the number as it came.
TEST_F(NativeSideTest, ClinkStartReturnsTheResultUnchangedAndHidesTheKey) {
    struct Case {
        std::optional<std::int32_t> rc;
        std::int32_t expect;
        const char* line;
    };
    const Case cases[] = {{150, 150, "AVS 连接成功。ret=150"},
                          {151, 151, "AVS 连接失败。ret=151"},
                          {0, 0, "AVS 连接失败。ret=0"},
                          {std::nullopt, -1, "AVS 连接失败。ret=-1"}};
    for (const auto& c : cases) {
        NativeAnswer a;
        if (c.rc) a.result = *c.rc;
        recorder->AddAnswer("cn.ay.clinkapi.Api.start", a);
        qbtest::LogCapture lines;
        // Starts with another value, so finding "android" afterwards proves that Start wrote it.
        std::string sys = "before";
        EXPECT_EQ(ClinkSDKBridge::Start("clink-key", sys), c.expect);
        EXPECT_EQ(sys, "android");
        EXPECT_TRUE(lines.Contains(c.line, engine::LogType::Error)) << c.line;
        for (const auto& m : lines.Messages()) EXPECT_EQ(m.find("clink-key"), std::string::npos) << m;
    }
    NativeAnswer fail;
    fail.error = "class not found";
    recorder->AddAnswer("cn.ay.clinkapi.Api.start", fail);
    std::string sys;
    EXPECT_THROW(ClinkSDKBridge::Start("k", sys), NativeError);
    // The out argument is written even though Start throws, so a caller that catches the error
    // reads "unknown" and not its own old text.
    EXPECT_EQ(sys, "unknown");
}

}  // namespace
