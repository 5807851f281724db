// CipherConfig: the checked-in development set loads; broken sets are refused with a clear
// message that never shows a value.
#include "net/CipherConfig.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

#include "net/WireError.h"
#include "support/NetTestSupport.h"

namespace {

// Takes the development JSON as a known good document, damages one thing at a time and checks the
// text of the refusal. Each case edits its own copy, dumps it back to text and sends it through
// the parser, so parsing and validation are exercised together. The last test skips the parser and
// hands a damaged object straight to the install step, which has to validate as well.
nlohmann::json DevJson() {
    std::ifstream in(nettest::SourceDir() + "/config/cipher-dev.json");
    return nlohmann::json::parse(in);
}

// Returns the refusal text, or "accepted" when parsing succeeds. That word contains none of the
// expected phrases, so a set wrongly let through fails the searches. Exceptions of other types
// escape and fail the test.
std::string RefusalOf(const nlohmann::json& doc) {
    try {
        net::ParseCipherConfig(doc.dump());
    } catch (const net::WireError& e) {
        return e.what();
    }
    return "accepted";
}

TEST(CipherConfig, DevelopmentSetLoadsAndIsConsistent) {
    const auto cfg = nettest::DevConfig();
    // If this holds for all 256 values, no two inputs share a send entry, so the send table is a
    // permutation and the receive table is its inverse.
    for (int x = 0; x < 256; ++x) EXPECT_EQ(cfg->recvByteMap[cfg->sendByteMap[x]], x);
    EXPECT_NO_THROW(cfg->Validate());
}

TEST(CipherConfig, RefusesBrokenSetsWithAClearMessage) {
    struct Case { const char* name; std::function<void(nlohmann::json&)> edit; const char* expect; };
    // Each edit breaks one rule, and the expected phrase tells which check answered. A duplicated
    // send entry also spoils the inverse relation, so the permutation check has to report first.
    // 256 and 4294967296 (2^32) are the first values past a byte and past 32 bits.
    const Case cases[] = {
        {"receive not inverse", [](nlohmann::json& d) { std::swap(d["recv_byte_map"][0], d["recv_byte_map"][1]); },
         "the receive table is not the inverse of the send table"},
        {"send not a permutation", [](nlohmann::json& d) { d["send_byte_map"][5] = d["send_byte_map"][6]; },
         "the send table is not a permutation"},
        {"short table", [](nlohmann::json& d) { d["send_byte_map"].erase(0); }, "\"send_byte_map\" must be an array of 256"},
        {"entry out of range", [](nlohmann::json& d) { d["recv_byte_map"][3] = 256; }, "entry 3 is not an integer 0..255"},
        {"missing key", [](nlohmann::json& d) { d.erase("packet_key"); }, "missing \"packet_key\""},
        {"key too wide", [](nlohmann::json& d) { d["initial_xor_key"] = 4294967296ull; }, "does not fit 32 bits"},
        {"negative", [](nlohmann::json& d) { d["seed_addend"] = -1; }, "does not fit 32 bits"},
        {"not a number", [](nlohmann::json& d) { d["seed_multiplier"] = "7"; }, "must be an integer"},
    };
    const auto dev = DevJson();
    for (const auto& c : cases) {
        auto doc = dev;
        c.edit(doc);
        const std::string why = RefusalOf(doc);
        EXPECT_NE(why.find("cipher configuration refused"), std::string::npos) << c.name << ": " << why;
        EXPECT_NE(why.find(c.expect), std::string::npos) << c.name << ": " << why;
        // No fixed value leaks into the message.
        for (const char* k : {"initial_xor_key", "packet_key", "seed_multiplier", "seed_addend"}) {
            // Values below 1000 are skipped because short numbers such as 255 or 32 can occur in
            // the message wording by themselves.
            if (dev[k].get<std::uint64_t>() >= 1000) {
                EXPECT_EQ(why.find(std::to_string(dev[k].get<std::uint64_t>())), std::string::npos) << c.name;
            }
        }
    }
    EXPECT_NE(RefusalOf(nlohmann::json::array()).find("not a JSON object"), std::string::npos);
    EXPECT_THROW(net::ParseCipherConfig("{"), net::WireError);
    EXPECT_THROW(net::LoadCipherConfigFile("/nonexistent/cipher.json"), net::WireError);
}

TEST(CipherConfig, InstallRefusesAnInconsistentSet) {
    // Works on a copy, so the swap does not reach the configuration other tests use.
    auto bad = std::make_shared<net::CipherConfig>(*nettest::DevConfig());
    // After the swap the receive table still holds the same set of values, so just the comparison
    // with the send table can catch it.
    std::swap(bad->recvByteMap[10], bad->recvByteMap[11]);
    EXPECT_THROW(net::InstallCipherConfig(bad), net::WireError);
}

}  // namespace
