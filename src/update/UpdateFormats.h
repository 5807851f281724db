// UpdateFormats: the documents exchanged with the content server and the two local records,
// parsed from and written to text exactly as the server and earlier installs expect them.
// Pure functions over text: no disk, no network, no engine. Every parser takes untrusted
// input, checks each field before use, and reports a bad document as an error naming the file.
//
// [SECTION] results   [SECTION] JSON documents   [SECTION] file lists   [SECTION] records
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "update/OrderedMap.h"

namespace update {

// ---- [SECTION] results -------------------------------------------------------------------

// A document that could not be read. Text() is what the user is shown: it names the file.
struct FormatError {
    std::string file;
    std::string detail;
    std::string Text() const { return "Invalid file " + file + ": " + detail; }
};

template <class T>
struct Parsed {
    std::optional<T> value;
    FormatError error;  // meaningful when !value
    explicit operator bool() const { return value.has_value(); }
    static Parsed Ok(T v) { return Parsed{std::move(v), {}}; }
    static Parsed Fail(std::string file, std::string detail) {
        return Parsed{std::nullopt, FormatError{std::move(file), std::move(detail)}};
    }
};

// ---- [SECTION] JSON documents ------------------------------------------------------------
// Fields the reader does not know are ignored; a missing (or null) field keeps the initial
// value. A present field of the wrong type, or a number outside int32, is an error.

// The hot-URL document.
struct ServerJsonInfo {
    std::string hotUrl;
};

// The version document (installed copy and server copy).
struct VersionInfo {
    std::int32_t versionId = 0;
    std::string msg;
    std::string updateApkUrl;
    std::int32_t checkType = 0;
};

using AbList = std::vector<std::string>;

// One module of the resource list. `ablist` is shared so that getAbList can hand out the
// entry's own list (changes through it change the resource list), as scripts expect.
struct ABData {
    std::int32_t version = 0;
    std::string moudle;
    std::shared_ptr<AbList> ablist = std::make_shared<AbList>();
};

// The resource list "resList.json".
struct ABResList {
    std::int32_t manifestVersion = 1;
    std::vector<ABData> resList;

    // The `ablist` of the first entry whose `moudle` equals `module` exactly (the entry's own
    // list), or a new empty list that belongs to no entry.
    std::shared_ptr<AbList> getAbList(std::string_view module) const;
};

Parsed<ServerJsonInfo> ParseServerJsonInfo(std::string_view text, std::string_view file);
Parsed<VersionInfo> ParseVersionInfo(std::string_view text, std::string_view file);
Parsed<ABResList> ParseABResList(std::string_view text, std::string_view file);

// Writers for the pipeline and tests (the client stores the server's bytes unchanged).
std::string WriteServerJsonInfo(const ServerJsonInfo& v);
std::string WriteVersionInfo(const VersionInfo& v);
std::string WriteABResList(const ABResList& v);

// ---- [SECTION] file lists ----------------------------------------------------------------

// The server's "files.txt": name|md5|size per line. `lines` are the lines as received (split on
// "\n", nothing removed); the maps hold every non-empty line: name -> trimmed MD5 and
// name -> size. A line with fewer than three fields, a size that is not an unsigned 32-bit
// decimal, or a name seen before makes the whole list an error. Names are kept as given;
// callers check them (engine::fs::IsSafeRelativeName) wherever one becomes a path.
struct ServerFileList {
    std::vector<std::string> lines;
    OrderedMap<std::string> md5;
    OrderedMap<std::uint32_t> size;
};
Parsed<ServerFileList> ParseServerFileList(std::string_view text, std::string_view file);

// The shipped "files.txt": only name and MD5 are read; a third field is ignored. A line
// without "|" or a repeated name is an error (the caller then uses an empty shipped list).
struct ShippedFileList {
    std::vector<std::string> lines;
    OrderedMap<std::string> md5;
};
Parsed<ShippedFileList> ParseShippedFileList(std::string_view text, std::string_view file);

std::vector<std::string> SplitLines(std::string_view text);  // on "\n", keeps empty pieces
std::string_view TrimWs(std::string_view s);                  // surrounding white space

// ---- [SECTION] records -------------------------------------------------------------------

// "DownRecordRes.txt": name|md5 lines. Reading skips empty lines and lines without "|",
// takes the name untrimmed and the MD5 trimmed (so "\r\n" line ends read back clean). A
// repeated name replaces the earlier entry: the last line written is the newest fact.
void ReadDownRecordInto(std::string_view text, OrderedMap<std::string>& into);
std::string WriteDownRecord(const OrderedMap<std::string>& record, std::string_view lineEnd = "\n");

// "RecordUpRes.text": prefix, then each pending name followed by "|".
template <class V>
std::string WritePendingRecord(std::string_view prefix, const OrderedMap<V>& pending) {
    std::string out(prefix);
    for (const auto& [name, _] : pending) {
        out += name;
        out += '|';
    }
    return out;
}
// Keeps the pieces that are names of the server list, with their server MD5.
OrderedMap<std::string> ReadPendingRecord(std::string_view text,
                                          const OrderedMap<std::string>& serverMd5);

}  // namespace update
