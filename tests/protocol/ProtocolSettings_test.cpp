// Deployment settings of the protocol: development defaults, JSON loading, refusals that name
// the key and never the value.
#include <gtest/gtest.h>

#include "protocol/CMD_Fish.h"
#include "protocol/ProtocolSettings.h"

using protocol::ProtocolSettings;

TEST(ProtocolSettings, DefaultsLoadingAndInstall) {
    const ProtocolSettings dev;
    EXPECT_EQ(dev.GATEWAY_SERVER_ADDRESS, "127.0.0.1");
    EXPECT_EQ(dev.FIRE_CODE, 0);
    EXPECT_EQ(dev.CATCH_FISH_CODE, 0);

    // FIRE_CODE 4660 is an ordinary value and 65535 is the upper end of the permitted range. The
    // "_comment" key is accepted, although other keys the loader doesn't know are refused.
    const ProtocolSettings s = ProtocolSettings::FromJson(
        R"({"_comment": "test", "GATEWAY_SERVER_ADDRESS": "10.0.0.2", "FIRE_CODE": 4660, "CATCH_FISH_CODE": 65535})");
    EXPECT_EQ(s.GATEWAY_SERVER_ADDRESS, "10.0.0.2");
    ProtocolSettings::Install(s);
    EXPECT_EQ(protocol::CMD_Fish::FIRE_CODE(), 4660);
    EXPECT_EQ(protocol::CMD_Fish::CATCH_FISH_CODE(), 65535);
    // Install replaces settings that the CMD_Fish functions read for the whole process. Putting
    // the defaults back keeps these values from reaching later tests.
    ProtocolSettings::Install(ProtocolSettings{});
    EXPECT_EQ(protocol::CMD_Fish::FIRE_CODE(), 0);
}

TEST(ProtocolSettings, RefusalsNameTheKeyNotTheValue) {
    struct Case {
        const char* json;
        const char* expect;
    };
    const Case cases[] = {
        {R"({"FIRE_CODE": 70000})", "FIRE_CODE must be within 0..65535"},
        {R"({"CATCH_FISH_CODE": "12"})", "CATCH_FISH_CODE must be an integer"},
        {R"({"GATEWAY_SERVER_ADDRESS": ""})", "GATEWAY_SERVER_ADDRESS must be a non-empty string"},
        {R"({"FIRE_C0DE": 1})", "unknown key FIRE_C0DE"},
        {R"([1, 2])", "not a JSON object"},
        {R"({"FIRE_CODE": )", "not a JSON object"},
    };
    for (const Case& c : cases) {
        try {
            ProtocolSettings::FromJson(c.json);
            // ADD_FAILURE records the failure and goes on, so one accepted text doesn't hide the
            // remaining cases. An exception of another type would leave the loop and fail the
            // test.
            ADD_FAILURE() << c.json << " was accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.expect), std::string::npos) << e.what();
            // The first case contains 70000. Its message may name the key and the range, but must
            // not repeat the refused value.
            EXPECT_EQ(std::string(e.what()).find("70000"), std::string::npos);
        }
    }
}
