// labels: decoder
// The update documents and records, read and written as the server and older installs do.
#include <gtest/gtest.h>

#include "update/UpdateFormats.h"

namespace {

using namespace update;

// Feeds literal text to the update's parsers and writers and checks the results in memory, with no
// file or network involved. The strict parsers take the text plus a file name and return a result
// that tests true when it holds a value; otherwise it carries an error whose text includes that
// name. That is why a result is asserted before its value is dereferenced. The readers of the down
// and pending records return or fill a map directly and drop entries they cannot use instead of
// failing.
TEST(VersionInfo, ReadsNamedFieldsIgnoresOthersAndKeepsDefaults) {
    auto v = ParseVersionInfo(R"({"versionId":7,"msg":"new","updateApkUrl":"http://x/a.apk","extra":[1]})", "v.xjson");
    ASSERT_TRUE(v);
    EXPECT_EQ(v.value->versionId, 7);
    EXPECT_EQ(v.value->msg, "new");
    EXPECT_EQ(v.value->updateApkUrl, "http://x/a.apk");
    EXPECT_EQ(v.value->checkType, 0);  // missing keeps the initial value

    // The three leading bytes are the UTF-8 byte order mark, which has to be skipped before the
    // JSON starts. A null checkType does not fail the parse, although a string in a number field
    // does in the next test.
    auto bom = ParseVersionInfo("\xEF\xBB\xBF{\"versionId\":3,\"checkType\":null}", "version");
    ASSERT_TRUE(bom);
    EXPECT_EQ(bom.value->versionId, 3);
}

TEST(VersionInfo, BadDocumentsAreErrorsNamingTheFile) {
    // 2147483648 is one more than a signed 32-bit integer can hold, so it must be refused, not
    // wrapped to a negative id. [1,2] is valid JSON but not an object, and 99e999 is beyond the
    // range of a double.
    const char* bad[] = {"", "{", "[1,2]", "{\"versionId\":\"7\"}", "{\"versionId\":2147483648}",
                         "{\"versionId\":1.5}", "{\"msg\":3}", "{\"versionId\":99e999}"};
    for (const char* text : bad) {
        auto v = ParseVersionInfo(text, "android_7.xjson");
        ASSERT_FALSE(v) << text;
        EXPECT_NE(v.error.Text().find("android_7.xjson"), std::string::npos) << v.error.Text();
    }
}

TEST(HotUrl, ReadsHotUrl) {
    auto h = ParseServerJsonInfo(R"({"hotUrl":"http://127.0.0.1:8080/"})", "HotUrl.json");
    ASSERT_TRUE(h);
    EXPECT_EQ(h.value->hotUrl, "http://127.0.0.1:8080/");
    EXPECT_FALSE(ParseServerJsonInfo("not json", "HotUrl.json"));
}

TEST(ResList, ReadsMoudleSpellingAndGetAbListSharesTheEntrysList) {
    // Two entries share the name home so that the lookup has a choice to make. The later entries
    // leave out version or ablist, which must not fail the parse. manifestVersion is absent as
    // well, so the 1 checked below is its initial value.
    auto r = ParseABResList(R"({"resList":[{"version":2,"moudle":"home","ablist":["a","b"]},
                                            {"moudle":"home","ablist":["c"]},{"module":"fish"}]})",
                            "resList.json");
    ASSERT_TRUE(r);
    ABResList& list = *r.value;
    EXPECT_EQ(list.manifestVersion, 1);
    ASSERT_EQ(list.resList.size(), 3u);
    EXPECT_EQ(list.resList[0].version, 2);
    EXPECT_EQ(list.resList[2].moudle, "");  // "module" is not the field name

    auto home = list.getAbList("home");  // first matching entry
    EXPECT_EQ(*home, (AbList{"a", "b"}));
    home->push_back("z");
    EXPECT_EQ(list.resList[0].ablist->size(), 3u);  // the entry's own list

    auto none = list.getAbList("Home");  // exact match only
    EXPECT_TRUE(none->empty());
    none->push_back("q");
    EXPECT_TRUE(list.getAbList("Home")->empty());  // a fresh list each time, not stored
}

TEST(ResList, RoundTripsThroughTheWriter) {
    ABResList in;
    in.manifestVersion = 4;
    // A new ABData already has a list behind ablist, so the assignment through the pointer below
    // needs no allocation first.
    ABData d;
    d.version = 9;
    d.moudle = "fish";
    *d.ablist = {"fish/a.bundle", "fish/b.bundle"};
    in.resList.push_back(d);
    auto out = ParseABResList(WriteABResList(in), "resList.json");
    ASSERT_TRUE(out);
    EXPECT_EQ(out.value->manifestVersion, 4);
    EXPECT_EQ(out.value->resList[0].moudle, "fish");
    EXPECT_EQ(*out.value->resList[0].ablist, *d.ablist);
}

TEST(ResList, WrongShapesAreErrors) {
    // Each text is valid JSON with one wrong type at a different depth: the list itself, an entry,
    // ablist, a name inside ablist, and moudle.
    for (const char* text : {R"({"resList":{}})", R"({"resList":[1]})", R"({"resList":[{"ablist":"a"}]})",
                             R"({"resList":[{"ablist":[1]}]})", R"({"resList":[{"moudle":1}]})"}) {
        auto r = ParseABResList(text, "resList.json");
        ASSERT_FALSE(r) << text;
        EXPECT_NE(r.error.Text().find("resList.json"), std::string::npos);
    }
}

TEST(ServerFileList, ParsesLinesTrimsDigestsAndSizesKeepsNamesAsGiven) {
    auto f = ParseServerFileList("a/b.bundle| ABC |12\r\n\n x.lua|def|  7 |extra\n", "files.txt");
    ASSERT_TRUE(f);
    EXPECT_EQ(f.value->lines.size(), 4u);  // the last, empty piece too
    EXPECT_EQ(*f.value->md5.Find("a/b.bundle"), "ABC");
    EXPECT_EQ(*f.value->size.Find("a/b.bundle"), 12u);
    EXPECT_EQ(*f.value->md5.Find(" x.lua"), "def");  // names are not trimmed
    EXPECT_EQ(*f.value->size.Find(" x.lua"), 7u);
    EXPECT_EQ(f.value->md5.Entries()[0].first, "a/b.bundle");  // file order kept
}

TEST(ServerFileList, MalformedAndRepeatedLinesAreErrorsNamingFileAndLine) {
    struct Case {
        const char* text;
        const char* needle;
    } cases[] = {
        {"a|b\n", "line 1"},
        {"ok|m|1\nbad\n", "line 2"},
        {"a|m|x\n", "not a number"},
        {"a|m|-1\n", "not a number"},
        {"a|m|4294967296\n", "not a number"},
        {"a|m|\n", "not a number"},
        {"a|m|1\nb|m|2\na|n|3\n", "repeated name \"a\""},
    };
    for (const auto& c : cases) {
        auto f = ParseServerFileList(c.text, "files.txt");
        ASSERT_FALSE(f) << c.text;
        EXPECT_NE(f.error.Text().find("files.txt"), std::string::npos);
        EXPECT_NE(f.error.Text().find(c.needle), std::string::npos) << f.error.Text();
    }
    // The largest unsigned 32-bit value is still a valid size; the case above that is one higher
    // is refused. The missing newline at the end does no harm.
    EXPECT_TRUE(ParseServerFileList("a|m|4294967295", "files.txt"));
}

TEST(ShippedFileList, ReadsTwoFieldsAndIgnoresTheThird) {
    // The third field is never read as a number here, so notasize passes and a line with two
    // fields is enough. Repeated names and lines without a bar remain errors, as in the server
    // list.
    auto f = ParseShippedFileList("a|AAA|notasize\nb| bbb\n", "files.txt");
    ASSERT_TRUE(f);
    EXPECT_EQ(*f.value->md5.Find("a"), "AAA");
    EXPECT_EQ(*f.value->md5.Find("b"), "bbb");
    EXPECT_FALSE(ParseShippedFileList("a|1\na|2\n", "files.txt"));
    EXPECT_FALSE(ParseShippedFileList("lonely\n", "files.txt"));
}

TEST(DownRecord, ReadsWindowsLineEndsCleanAndRepeatedNameReplaces) {
    OrderedMap<std::string> rec;
    // a is set to 111 and later overwritten with 333 in its first place. The carriage returns must
    // not stay in the digests, or 222 would not compare equal to the same digest from the server.
    ReadDownRecordInto("a|111\r\nb|222\r\n\r\nbroken\r\na|333\r\n", rec);
    ASSERT_EQ(rec.Size(), 2u);  // lines without "|" carry nothing to compare
    EXPECT_EQ(*rec.Find("a"), "333");
    EXPECT_EQ(*rec.Find("b"), "222");
    EXPECT_EQ(rec.Entries()[0].first, "a");  // replacing keeps the first place
    EXPECT_EQ(WriteDownRecord(rec), "a|333\nb|222\n");
}

TEST(PendingRecord, WritesNamesWithBarsAndReadsBackOnlyServerNames) {
    OrderedMap<std::string> pending;
    pending.Set("x", "1");
    pending.Set("y", "2");
    // Only names are written, each followed by a bar; the digests 1 and 2 are lost. The first
    // argument is put in front unchanged, so p and x run together as px unless the earlier text
    // ends with its own bar.
    EXPECT_EQ(WritePendingRecord("", pending), "x|y|");
    EXPECT_EQ(WritePendingRecord("p", pending), "px|y|");
    OrderedMap<std::string> server;
    server.Set("x", "XMD5");
    // The digest comes from the server map, so x returns with XMD5 and not the 1 it was stored
    // with. y is dropped because the server map does not have it.
    auto back = ReadPendingRecord("x|y|", server);
    ASSERT_EQ(back.Size(), 1u);
    EXPECT_EQ(*back.Find("x"), "XMD5");
    EXPECT_TRUE(ReadPendingRecord("", server).Empty());
}

}  // namespace
