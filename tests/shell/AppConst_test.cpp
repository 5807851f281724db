// AppConst defaults, computed values and the deployment configuration file.
#include <gtest/gtest.h>

#include "presentation/SlotVisuals.h"
#include "shell/DeploymentConfig.h"
#include "support/ShellFixture.h"

using namespace AppFramework;

namespace {

// Adds nothing to the shell fixture, whose folders and root the tests use. The settings are static
// and several tests change them, so each test counts on finding the defaults at its start.
class AppConstTest : public qbtest::ShellFixture {};

TEST_F(AppConstTest, DefaultsAndComputedValues) {
    EXPECT_FALSE(AppConst::DebugMode);
    EXPECT_TRUE(AppConst::UpdateMode);
    EXPECT_TRUE(AppConst::IsStoreApp);
    EXPECT_EQ(AppConst::AB_Offset, 100u);
    EXPECT_EQ(AppConst::luaABName, "0.assetbundle");
    EXPECT_EQ(AppConst::SocketAddress, "null");
    EXPECT_EQ(AppConst::AppPrefix(), "quorbel_");
    EXPECT_EQ(AppConst::OutLogPath, folders.persistentDataPath + "/outLog.txt");
    EXPECT_EQ(AppConst::AccountLogPath, folders.persistentDataPath + "/AccountLog.txt");
    EXPECT_EQ(AppConst::luaDir, folders.dataPath + "/Lua");
    // rfind with start 0 tests the beginning only, so the rest of the path is left open.
    EXPECT_EQ(AppConst::bindingDir.rfind(folders.dataPath + "/Lua/", 0), 0u);
    EXPECT_EQ(AppConst::FrameworkRoot().rfind(folders.dataPath + "/", 0), 0u);
    EXPECT_EQ(AppConst::WebUrl(), AppConst::m_kUpdateURL_Primary + "quorbel/");
    EXPECT_EQ(AppConst::WebUrlRoot(), AppConst::m_kUpdateURL_Primary);
    EXPECT_EQ(AppConst::CheckWebUrl.back(), '/');
    EXPECT_NE(AppConst::hotfileUrl.find("/HotUrl.json"), std::string::npos);
    // Changing the name shows that both values are worked out at the call. The prefix keeps the
    // case, "Other_", while the data folder is lower-cased, "/other/".
    AppConst::AppName = "Other";
    EXPECT_EQ(AppConst::AppPrefix(), "Other_");
    EXPECT_EQ(Util::DataPath(), folders.persistentDataPath + "/other/");
}

// Each value in the text differs from its default: UpdateMode goes from true to false, checkType
// from 1 to 3 and AB_Offset from 100 to 0, so zero counts as a real value. The keys "platform" and
// "_comment" do not make the load fail.
TEST_F(AppConstTest, ConfigurationFileAppliesKnownSettings) {
    const auto r = DeploymentConfig::ApplyText(
        R"({"platform":"Android","AppConst":{"_comment":"x","hotfileUrl":"https://cfg.example/HotUrl.json","UpdateMode":false,"checkType":3,"AB_Offset":0}})",
        "dev.json");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(AppConst::hotfileUrl, "https://cfg.example/HotUrl.json");
    EXPECT_FALSE(AppConst::UpdateMode);
    EXPECT_EQ(AppConst::checkType, 3);
    EXPECT_EQ(AppConst::AB_Offset, 0u);
}

TEST_F(AppConstTest, ServiceSettingsComeFromTheFileAndErrorsNeverQuoteThem) {
    const auto r = DeploymentConfig::ApplyText(
        R"({"AppConst":{"payGatewayHost":"https://gw.example:8443","payCaFile":"/etc/gw-ca.pem",
            "appvestAppId":"0123456789abcdef0123456789abcdef","appvestAppKey":"S3CRET+key/=="}})",
        "deploy.json");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(AppConst::payGatewayHost, "https://gw.example:8443");
    EXPECT_EQ(AppConst::payCaFile, "/etc/gw-ca.pem");
    EXPECT_EQ(AppConst::appvestAppId, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(AppConst::appvestAppKey, "S3CRET+key/==");
    // A number where a text is expected makes the load fail. The message must leave the rejected
    // value out, since a real one could be secret.
    const auto bad = DeploymentConfig::ApplyText(R"({"AppConst":{"appvestAppKey":12345}})", "deploy.json");
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.error.find("12345"), std::string::npos) << bad.error;
    // The failed load leaves the key from the earlier successful one in place.
    EXPECT_EQ(AppConst::appvestAppKey, "S3CRET+key/==");
    AppConst::ResetToDefaults();
    EXPECT_TRUE(AppConst::payGatewayHost.empty() && AppConst::appvestAppKey.empty());
}

TEST_F(AppConstTest, TopLevelSettingsApplyBesideThePlayersKeys) {
    const auto r = DeploymentConfig::ApplyText(
        R"({"platform":"Android","hotfileUrl":"http://127.0.0.1:1/HotUrl.json","UpdateMode":false,
            "AppConst":{"UpdateMode":true}})",
        "player.json");
    ASSERT_TRUE(r.ok) << r.error;
    // Given only at the top level, so nothing later replaces it. UpdateMode is given twice, false
    // and then true inside the object, and ends up true.
    EXPECT_EQ(AppConst::hotfileUrl, "http://127.0.0.1:1/HotUrl.json");
    EXPECT_TRUE(AppConst::UpdateMode);  // the "AppConst" object is applied last
}

TEST_F(AppConstTest, BadConfigurationAppliesNothingAndNamesTheProblem) {
    // Several cases put a valid "UpdateMode":false before the fault, so a loader that applied
    // settings as it read them would be caught by the check below. Names are matched with their
    // case, the text "3" is not turned into a number, and 4294967296 is 2^32, which would become 0
    // if cut to 32 bits.
    struct Case { const char* text; const char* expect; } cases[] = {
        {"{", "not valid JSON"},
        {"[1]", "top level"},
        {R"({"AppConst":[]})", "must be an object"},
        {R"({"AppConst":{"UpdateMode":false,"hotfileurl":"x"}})", "unknown setting \"hotfileurl\""},
        {R"({"AppConst":{"UpdateMode":false,"checkType":"3"}})", "\"checkType\" expects an integer"},
        {R"({"AppConst":{"UpdateMode":false,"checkType":4294967296}})", "32-bit"},
        {R"({"AppConst":{"UpdateMode":false,"AB_Offset":-1}})", "non-negative"},
        {R"({"AppConst":{"UpdateMode":1}})", "true or false"},
        {R"({"AppConst":{"UpdateMode":false,"CheckWebUrl":5}})", "expects a text"},
    };
    for (const auto& c : cases) {
        const auto r = DeploymentConfig::ApplyText(c.text, "bad.json");
        EXPECT_FALSE(r.ok) << c.text;
        // The second argument serves as the name in the message, so whoever reads it knows which
        // file to correct.
        EXPECT_NE(r.error.find("bad.json"), std::string::npos) << r.error;
        EXPECT_NE(r.error.find(c.expect), std::string::npos) << r.error;
        // true and 1 are the defaults, so these two checks show that neither setting moved.
        EXPECT_TRUE(AppConst::UpdateMode) << c.text;
        EXPECT_EQ(AppConst::checkType, 1);
    }
    // A file that is not there is reported through ok, like a bad one, and not by an exception.
    EXPECT_FALSE(DeploymentConfig::ApplyFile((root / "none.json").string()).ok);
    EXPECT_TRUE(DeploymentConfig::ApplyText(R"({"frames":3})", "player-only.json").ok);  // nothing of ours
    // An unknown top-level key is passed over, as the line above shows, but a known setting there
    // is still checked for its type.
    EXPECT_FALSE(DeploymentConfig::ApplyText(R"({"frames":3,"UpdateMode":"off"})", "top.json").ok);
}

TEST_F(AppConstTest, GameServerAddressOfTheSceneConstantsComesFromTheFile) {
    using presentation::GameConstInfo;
    // The default address is static and the last load changes it, so it is saved here and put back
    // at the end.
    const std::string before = GameConstInfo::DefaultSeverIP();
    // A fault anywhere leaves the address alone, and the message never quotes it.
    struct Case { const char* text; const char* problem; };
    // The last case has a correct address and a fault in another setting, so it shows that the
    // whole text is checked before the address is applied. The one before it gives a text where an
    // object is expected.
    const Case bad[] = {
        {R"({"GameConstInfo":{"SeverIP":""}})", "GameConstInfo.SeverIP"},
        {R"({"GameConstInfo":{"SeverIP":7}})", "GameConstInfo.SeverIP"},
        {R"({"GameConstInfo":{"SeverPort":7}})", "GameConstInfo.SeverPort"},
        {R"({"GameConstInfo":"10.0.0.9"})", "GameConstInfo"},
        {R"({"GameConstInfo":{"SeverIP":"10.0.0.9"},"UpdateMode":"off"})", "UpdateMode"},
    };
    for (const Case& c : bad) {
        const auto r = DeploymentConfig::ApplyText(c.text, "deploy.json");
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_NE(r.error.find(c.problem), std::string::npos) << r.error;
        // Two of the cases contain this address, one in the wrong place and one in the right one;
        // neither message may repeat it.
        EXPECT_EQ(r.error.find("10.0.0.9"), std::string::npos) << r.error;
        EXPECT_EQ(GameConstInfo::DefaultSeverIP(), before) << c.text;
    }
    const auto r = DeploymentConfig::ApplyText(R"({"GameConstInfo":{"_comment":"x","SeverIP":"10.0.0.9"}})", "deploy.json");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(GameConstInfo::DefaultSeverIP(), "10.0.0.9");
    EXPECT_EQ(GameConstInfo().SeverIP, "10.0.0.9");  // a new component starts from it
    // Without this, components created by later tests in the process would start from the address
    // loaded above.
    GameConstInfo::SetDefaultSeverIP(before);
}

TEST_F(AppConstTest, ShippedDevelopmentConfigurationLoads) {
    const char* src = std::getenv("QB_SOURCE_DIR");
    // The file can be found only through this variable, so the test is skipped, not failed, when
    // it is missing.
    if (!src) GTEST_SKIP() << "QB_SOURCE_DIR not set";
    const auto r = DeploymentConfig::ApplyFile(std::string(src) + "/config/dev.json");
    // Stops the test with the loader's own message, because the checks below mean nothing if the
    // file was not applied.
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_NE(AppConst::hotfileUrl.find("127.0.0.1"), std::string::npos);
    EXPECT_EQ(presentation::GameConstInfo::DefaultSeverIP(), "127.0.0.1");
    // The loaded address would otherwise stay for the rest of the process. The check above is an
    // EXPECT, so this line is reached even when it fails.
    presentation::GameConstInfo::SetDefaultSeverIP("192.168.1.100");
}

}  // namespace
