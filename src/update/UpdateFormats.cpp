/*
 * Turns the update's texts into checked values and back: JSON documents, file lists split by bars,
 * and the download records. The JSON parsers share one path: ParseObject yields an object or a
 * reason, then typed field readers fill a struct and stop at the first bad field. The list parsers
 * cut the text into lines and the lines at each bar. Documents and lists are strict, so one bad
 * entry fails the whole text with the file name and a reason, while the record readers skip what
 * they cannot use. No state is kept between calls.
 */
#include "update/UpdateFormats.h"

#include <charconv>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace update {
namespace {

using nlohmann::json;

// Files written by other tool chains often start with a UTF-8 byte-order mark.
std::string_view StripBom(std::string_view s) {
    // The casts matter where plain char is signed: byte 0xEF would otherwise compare as a negative
    // number and never match.
    if (s.size() >= 3 && static_cast<unsigned char>(s[0]) == 0xEF &&
        static_cast<unsigned char>(s[1]) == 0xBB && static_cast<unsigned char>(s[2]) == 0xBF) {
        s.remove_prefix(3);
    }
    return s;
}

// Parses a whole document into an object; on failure fills `why`.
std::optional<json> ParseObject(std::string_view text, std::string& why) {
    text = StripBom(text);
    try {
        json j = json::parse(text.begin(), text.end());
        // A bare list or number is valid JSON too, but the field readers look values up by key, so
        // it is turned away here.
        if (!j.is_object()) {
            why = "not a JSON object";
            return std::nullopt;
        }
        return j;
    } catch (const json::exception& e) {  // parse_error, and out_of_range for 1e999
        std::string m = e.what();
        // Drop the library's "[json.exception.parse_error.101] " tag; keep line and column.
        if (auto p = m.find("] "); p != std::string::npos && m.rfind("[json.", 0) == 0) m = m.substr(p + 2);
        why = "unparsable JSON (" + m + ")";
        return std::nullopt;
    }
}

// A missing or null field counts as success and leaves `out` as it was, so the struct's default
// stands. `why` is written only on failure.
bool ReadInt32(const json& obj, const char* key, std::int32_t& out, std::string& why) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return true;
    constexpr auto lo = std::numeric_limits<std::int32_t>::min();
    constexpr auto hi = std::numeric_limits<std::int32_t>::max();
    // The library stores a parsed 7 as unsigned and -7 as signed, and is_number_integer is true
    // for both. The extra test keeps unsigned values out of this branch, since one above the int64
    // range would be misread by get<int64_t>.
    if (it->is_number_integer() && !it->is_number_unsigned()) {
        auto v = it->get<std::int64_t>();
        if (v >= lo && v <= hi) {
            out = static_cast<std::int32_t>(v);
            return true;
        }
    } else if (it->is_number_unsigned()) {
        auto v = it->get<std::uint64_t>();
        if (v <= static_cast<std::uint64_t>(hi)) {
            out = static_cast<std::int32_t>(v);
            return true;
        }
    } else if (it->is_number_float()) {
        double d = it->get<double>();
        // Whole floats are accepted: 1e3 gives 1000, while 2.5 fails. The range test must come
        // before the cast, because converting an out-of-range double to an integer is undefined.
        if (std::isfinite(d) && d == std::floor(d) && d >= lo && d <= hi) {
            out = static_cast<std::int32_t>(d);
            return true;
        }
    }
    why = std::string("field \"") + key + "\" is not a 32-bit integer";
    return false;
}

// Follows ReadInt32's rule for missing and null fields. Nothing is converted: a number where a
// text is expected is an error.
bool ReadString(const json& obj, const char* key, std::string& out, std::string& why) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return true;
    if (!it->is_string()) {
        why = std::string("field \"") + key + "\" is not a text";
        return false;
    }
    out = it->get<std::string>();
    return true;
}

// Use `out` only when this returns true: "12a" fails because parsing stops before the end, yet
// `out` already holds 12. Signs, an empty text and 4294967296 (one past the maximum) fail as well.
bool ParseUint32(std::string_view s, std::uint32_t& out) {
    s = TrimWs(s);
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// The pieces are views into `line`, so they must not outlive it. Empty fields are kept: "a||b"
// gives "a", "" and "b". Even an empty line yields one piece, which is why callers may read the
// first field without a check.
std::vector<std::string_view> SplitBar(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        auto p = line.find('|', start);
        if (p == std::string_view::npos) {
            out.push_back(line.substr(start));
            return out;
        }
        out.push_back(line.substr(start, p - start));
        start = p + 1;
    }
}

std::string LineNo(std::size_t i) { return "line " + std::to_string(i + 1) + ": "; }

}  // namespace

std::string_view TrimWs(std::string_view s) {
    const char* ws = " \t\r\n\v\f";
    auto b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    auto e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

// Splits at "\n" only, so a "\r" stays on its line and callers trim it. Text ending in a newline
// yields a last empty line: "a\nb\n" gives "a", "b" and "".
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        auto p = text.find('\n', start);
        if (p == std::string_view::npos) {
            out.emplace_back(text.substr(start));
            return out;
        }
        out.emplace_back(text.substr(start, p - start));
        start = p + 1;
    }
}

// ---- JSON documents ------------------------------------------------------------------------

std::shared_ptr<AbList> ABResList::getAbList(std::string_view module) const {
    for (const auto& e : resList) {
        // The first entry with this name wins. Its list is shared, not copied, so a caller's
        // changes show up in this object; an unknown module gets a fresh empty list instead of
        // null.
        if (e.moudle == module) return e.ablist ? e.ablist : std::make_shared<AbList>();
    }
    return std::make_shared<AbList>();
}

Parsed<ServerJsonInfo> ParseServerJsonInfo(std::string_view text, std::string_view file) {
    std::string why;
    auto j = ParseObject(text, why);
    ServerJsonInfo v;
    if (!j || !ReadString(*j, "hotUrl", v.hotUrl, why)) return Parsed<ServerJsonInfo>::Fail(std::string(file), why);
    return Parsed<ServerJsonInfo>::Ok(std::move(v));
}

Parsed<VersionInfo> ParseVersionInfo(std::string_view text, std::string_view file) {
    std::string why;
    auto j = ParseObject(text, why);
    VersionInfo v;
    // The order of the tests matters: `!j` guards the dereferences after it, and stopping at the
    // first failure leaves `why` describing that field.
    if (!j || !ReadInt32(*j, "versionId", v.versionId, why) || !ReadString(*j, "msg", v.msg, why) ||
        !ReadString(*j, "updateApkUrl", v.updateApkUrl, why) ||
        !ReadInt32(*j, "checkType", v.checkType, why)) {
        return Parsed<VersionInfo>::Fail(std::string(file), why);
    }
    return Parsed<VersionInfo>::Ok(std::move(v));
}

Parsed<ABResList> ParseABResList(std::string_view text, std::string_view file) {
    std::string why;
    // Captures by reference, so the failure carries whatever `why` holds when the lambda is
    // called, not when it is created.
    auto fail = [&] { return Parsed<ABResList>::Fail(std::string(file), why); };
    auto j = ParseObject(text, why);
    ABResList v;
    if (!j || !ReadInt32(*j, "manifestVersion", v.manifestVersion, why)) return fail();
    auto rl = j->find("resList");
    // A missing or null list is accepted and gives a result with no modules.
    if (rl != j->end() && !rl->is_null()) {
        if (!rl->is_array()) {
            why = "field \"resList\" is not a list";
            return fail();
        }
        for (std::size_t i = 0; i < rl->size(); ++i) {
            const json& e = (*rl)[i];
            const std::string at = "resList[" + std::to_string(i) + "]: ";
            if (!e.is_object()) {
                why = at + "not an object";
                return fail();
            }
            ABData d;
            if (!ReadInt32(e, "version", d.version, why) || !ReadString(e, "moudle", d.moudle, why)) {
                // Puts the position before the reader's reason, as in: resList[2]: field "version"
                // is not a 32-bit integer.
                why = at + why;
                return fail();
            }
            auto al = e.find("ablist");
            if (al != e.end() && !al->is_null()) {
                if (!al->is_array()) {
                    why = at + "field \"ablist\" is not a list";
                    return fail();
                }
                for (const auto& n : *al) {
                    if (!n.is_string()) {
                        why = at + "an \"ablist\" entry is not a text";
                        return fail();
                    }
                    d.ablist->push_back(n.get<std::string>());
                }
            }
            v.resList.push_back(std::move(d));
        }
    }
    return Parsed<ABResList>::Ok(std::move(v));
}

std::string WriteServerJsonInfo(const ServerJsonInfo& v) {
    // The `replace` handler swaps invalid UTF-8 for the replacement character; the default handler
    // would throw. The other writers do the same.
    return json{{"hotUrl", v.hotUrl}}.dump(2, ' ', false, json::error_handler_t::replace);
}

std::string WriteVersionInfo(const VersionInfo& v) {
    json j = json::object();
    j["versionId"] = v.versionId;
    j["msg"] = v.msg;
    j["updateApkUrl"] = v.updateApkUrl;
    j["checkType"] = v.checkType;
    // Keys come out sorted by name, checkType first, whatever the order of the assignments above.
    return j.dump(2, ' ', false, json::error_handler_t::replace);
}

std::string WriteABResList(const ABResList& v) {
    json list = json::array();
    for (const auto& e : v.resList) {
        json item = json::object();
        item["version"] = e.version;
        item["moudle"] = e.moudle;
        // A null list is written as [], which ParseABResList reads back as an empty one.
        item["ablist"] = e.ablist ? json(*e.ablist) : json::array();
        list.push_back(std::move(item));
    }
    json j = json::object();
    j["manifestVersion"] = v.manifestVersion;
    j["resList"] = std::move(list);
    return j.dump(2, ' ', false, json::error_handler_t::replace);
}

// ---- file lists ----------------------------------------------------------------------------

Parsed<ServerFileList> ParseServerFileList(std::string_view text, std::string_view file) {
    ServerFileList out;
    out.lines = SplitLines(text);
    for (std::size_t i = 0; i < out.lines.size(); ++i) {
        const std::string& line = out.lines[i];
        // Blank lines, including the empty one after a final newline, are skipped but still
        // counted, so reported line numbers match the file.
        if (TrimWs(line).empty()) continue;
        auto f = SplitBar(line);
        // Fields are name, digest and size; further ones are ignored. "a.ab|9f0c|120\r" gives
        // digest "9f0c" and size 120, the "\r" being trimmed with the size. The name is taken
        // untrimmed.
        if (f.size() < 3) return Parsed<ServerFileList>::Fail(std::string(file), LineNo(i) + "fewer than three fields");
        std::uint32_t size = 0;
        if (!ParseUint32(f[2], size)) {
            return Parsed<ServerFileList>::Fail(std::string(file), LineNo(i) + "size is not a number");
        }
        std::string name(f[0]);
        if (!out.md5.Add(name, std::string(TrimWs(f[1])))) {
            return Parsed<ServerFileList>::Fail(std::string(file), LineNo(i) + "repeated name \"" + name + "\"");
        }
        out.size.Set(name, size);
    }
    return Parsed<ServerFileList>::Ok(std::move(out));
}

Parsed<ShippedFileList> ParseShippedFileList(std::string_view text, std::string_view file) {
    ShippedFileList out;
    out.lines = SplitLines(text);
    for (std::size_t i = 0; i < out.lines.size(); ++i) {
        const std::string& line = out.lines[i];
        if (TrimWs(line).empty()) continue;
        auto f = SplitBar(line);
        // No size is needed here, so a line in the server's three-field form parses too, its third
        // field ignored.
        if (f.size() < 2) return Parsed<ShippedFileList>::Fail(std::string(file), LineNo(i) + "fewer than two fields");
        std::string name(f[0]);
        if (!out.md5.Add(name, std::string(TrimWs(f[1])))) {
            return Parsed<ShippedFileList>::Fail(std::string(file), LineNo(i) + "repeated name \"" + name + "\"");
        }
    }
    return Parsed<ShippedFileList>::Ok(std::move(out));
}

// ---- records -------------------------------------------------------------------------------

void ReadDownRecordInto(std::string_view text, OrderedMap<std::string>& into) {
    // Adds to `into` without clearing it, and a repeated name is not an error here, unlike in the
    // file lists.
    for (const auto& line : SplitLines(text)) {
        if (line.empty()) continue;
        auto f = SplitBar(line);
        if (f.size() < 2) continue;  // torn or hand-edited line: nothing to compare against
        into.Set(std::string(f[0]), std::string(TrimWs(f[1])));
    }
}

std::string WriteDownRecord(const OrderedMap<std::string>& record, std::string_view lineEnd) {
    std::string out;
    for (const auto& [name, md5] : record) {
        out += name;
        out += '|';
        out += md5;
        // The last line gets its ending too. ReadDownRecordInto splits at "\n" and trims the
        // digest, so both "\n" and "\r\n" read back correctly.
        out += lineEnd;
    }
    return out;
}

OrderedMap<std::string> ReadPendingRecord(std::string_view text, const OrderedMap<std::string>& serverMd5) {
    OrderedMap<std::string> out;
    std::size_t start = 0;
    for (;;) {
        auto p = text.find('|', start);
        std::string piece(text.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start));
        // The text holds names only; digests come from the server's current list. With "a|b|c" and
        // a server that lacks b, the result holds a and c. Pieces are matched untrimmed.
        if (const std::string* md5 = serverMd5.Find(piece)) out.Set(piece, *md5);
        // Tested after the piece is handled so the last name counts, and before the step forward,
        // since npos + 1 wraps to 0 and would restart the scan for ever.
        if (p == std::string_view::npos) break;
        start = p + 1;
    }
    return out;
}

}  // namespace update
