// labels: threads
// The messages the update sends the scripts, in order, for a fixed content tree: the full check
// with the "home" download, a second module on request, then a second check that finds
// everything current. Compared with a sequence recorded from the update before bundles were
// fetched ahead of the loop (tests/update/data/update_messages.txt); only the number of
// progress messages per bundle may differ, so those are left out of the comparison.
// QB_RECORD_MESSAGES=1 rewrites the recording.
#include "update/support/UpdateFixture.h"

#include <cstdlib>
#include <fstream>

namespace {

using namespace updtest;

class UpdateMessagesTest : public UpdateFixture {
protected:
    void SetUp() override {
        UpdateFixture::SetUp();
        Pack();
        webUrl_ = server_->BaseUrl() + "quorbel/";
    }
    void Take(std::vector<std::string>& into, const std::string& heading) {
        into.push_back("# " + heading);
        for (const auto& p : posted_) {
            if (p.name == "UpdateProgressNew") continue;
            into.push_back(Describe(p));
        }
        posted_.clear();
    }
};

TEST_F(UpdateMessagesTest, SequenceMatchesTheRecordingApartFromProgressCounts) {
    std::vector<std::string> seq;
    RunCheck();
    Take(seq, "first check");
    driver_->DownAssetBundles("fish");
    ASSERT_TRUE(Pump([this] { return Finished(); }));
    Take(seq, "fish on request");
    RunCheck();
    Take(seq, "second check");

    const char* src = std::getenv("QB_SOURCE_DIR");  // set by ctest
    ASSERT_NE(src, nullptr) << "run through ctest (QB_SOURCE_DIR)";
    const std::string path = std::string(src) + "/tests/update/data/update_messages.txt";
    if (std::getenv("QB_RECORD_MESSAGES")) {
        std::ofstream out(path);
        for (const auto& l : seq) out << l << "\n";
        GTEST_SKIP() << "recorded " << path;
    }
    std::vector<std::string> recorded;
    std::ifstream in(path);
    for (std::string l; std::getline(in, l);) recorded.push_back(l);
    EXPECT_EQ(seq, recorded);
}

}  // namespace
