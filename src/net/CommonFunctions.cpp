// CommonFunctions: text, address and copy helpers.
#include "net/CommonFunctions.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include <curl/curl.h>

#include "net/Utf16.h"
#include "net/WireError.h"

namespace net {
namespace {

// Converts between wire bytes and the program's records, texts and IPv4 addresses, and builds the
// web-server URLs used for head images. Text is UTF-8 on the program's side and UTF-16LE on the
// wire, so the text helpers convert first and then measure in bytes. Sizes and offsets are checked
// before anything is copied or an offset moves, and a bad one raises WireError. The one piece of
// shared state is this settings object: SetSystemInfo replaces it, and the two head-image
// functions read it, with empty strings until then.
System_Info g_systemInfo;

std::string Dotted(unsigned a, unsigned b, unsigned c, unsigned d) {
    return std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c) + "." + std::to_string(d);
}

std::string StripNuls(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '\0'), s.end());
    return s;
}

}  // namespace

std::vector<std::uint8_t> CommonFunctions::ObjectToBytes(const StructLayout& layout, const Value& sendData,
                                                         int iStartIndex, int iLen, CodecOptions options) {
    std::vector<std::uint8_t> out = layout.Encode(sendData, options);
    // The default arguments (-1, 0) skip this block and return the whole encoding.
    if (iStartIndex >= 0 && iLen > 0) {
        const auto at = static_cast<std::size_t>(iStartIndex);
        const auto len = static_cast<std::size_t>(iLen);
        // Testing at first keeps out.size() - at from wrapping below zero, and comparing len with
        // the remainder avoids the overflow that at + len could have.
        if (at > out.size() || len > out.size() - at) {
            throw WireError("CommonFunctions.ObjectToBytes: cut of " + std::to_string(len) + " bytes at " +
                            std::to_string(at) + " is outside the " + std::to_string(out.size()) + " bytes of " +
                            layout.Name());
        }
        // The range is removed and the rest returned: with 10 bytes, a start of 2 and a length of
        // 3, bytes 0-1 and 5-9 remain, 7 in all.
        out.erase(out.begin() + static_cast<std::ptrdiff_t>(at), out.begin() + static_cast<std::ptrdiff_t>(at + len));
    }
    return out;
}

Value CommonFunctions::BytesToObject(std::span<const std::uint8_t> bytes, const StructLayout& layout,
                                     CodecOptions options) {
    // Set whatever the caller passed, so that a short record decodes with zeros at its end.
    // options is a by-value copy, so the caller's own setting does not change.
    options.zeroFillShortInput = true;
    return layout.Decode(bytes, options);
}

std::string CommonFunctions::BytesToString(std::span<const std::uint8_t> bytes, int iLen) {
    if (iLen < -1) throw WireError("CommonFunctions.BytesToString: negative length " + std::to_string(iLen));
    // -1 skips this block and leaves the whole span in use; 0 is a real length and selects no
    // bytes.
    if (iLen >= 0) {
        if (static_cast<std::size_t>(iLen) > bytes.size()) {
            throw WireError("CommonFunctions.BytesToString: length " + std::to_string(iLen) + " exceeds the " +
                            std::to_string(bytes.size()) + " bytes given");
        }
        bytes = bytes.first(static_cast<std::size_t>(iLen));
    }
    // A NUL code unit becomes a single 0 byte in UTF-8 and nothing else does, so stripping after
    // decoding removes exactly the NUL characters.
    return StripNuls(Utf16LeBytesToUtf8(bytes));
}

std::vector<std::uint8_t> CommonFunctions::StringToBytes(std::string_view strSrc, int iDstLen) {
    if (iDstLen < -1) throw WireError("CommonFunctions.StringToBytes: negative length " + std::to_string(iDstLen));
    std::vector<std::uint8_t> text = Utf8ToUtf16LeBytes(strSrc);
    if (iDstLen == -1) return text;
    // Sizes are in bytes and no room is kept for a terminator: "abc" takes 6 bytes, fills a 6-byte
    // field exactly with no NUL behind it, and leaves 4 zero bytes in a 10-byte field.
    if (text.size() > static_cast<std::size_t>(iDstLen)) {
        throw WireError("CommonFunctions.StringToBytes: text of " + std::to_string(text.size()) +
                        " bytes does not fit a field of " + std::to_string(iDstLen));
    }
    text.resize(static_cast<std::size_t>(iDstLen), 0);
    return text;
}

void CommonFunctions::CopyBytesContent(std::span<std::uint8_t> dest, std::span<const std::uint8_t> src) {
    if (src.size() > dest.size()) {
        throw WireError("CommonFunctions.CopyBytesContent: " + std::to_string(src.size()) + " bytes do not fit " +
                        std::to_string(dest.size()));
    }
    // memmove allows src and dest to overlap. The empty test is needed because an empty span may
    // hold a null pointer, which memmove must not be given even for zero bytes. Bytes of dest
    // beyond src keep their old values.
    if (!src.empty()) std::memmove(dest.data(), src.data(), src.size());
}

void CommonFunctions::CopyStringBytesContent(std::span<std::uint8_t> dest, std::string_view str) {
    const std::vector<std::uint8_t> text = Utf8ToUtf16LeBytes(str);
    if (text.size() > dest.size()) {
        throw WireError("CommonFunctions.CopyStringBytesContent: text of " + std::to_string(text.size()) +
                        " bytes does not fit " + std::to_string(dest.size()));
    }
    // Bytes behind the text are left as they were, unlike StringToBytes with a length, so a field
    // that must end in zeros has to be cleared beforehand.
    std::copy(text.begin(), text.end(), dest.begin());
}

std::string CommonFunctions::Int2IP_LoginServer(std::uint32_t ip) {
    return Dotted(ip >> 24, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF);
}

std::string CommonFunctions::Int2IP(std::uint32_t ip) {
    return Dotted(ip & 0xFF, (ip >> 8) & 0xFF, (ip >> 16) & 0xFF, ip >> 24);
}

std::string CommonFunctions::GetMsg(std::span<const std::uint8_t> dataBytes, int& iOffset) {
    // The tests run left to right: a negative offset is refused before the cast to an unsigned
    // type, and one past the end before the subtraction that would wrap.
    if (iOffset < 0 || static_cast<std::size_t>(iOffset) > dataBytes.size() ||
        dataBytes.size() - static_cast<std::size_t>(iOffset) < 4) {
        throw WireError("CommonFunctions.GetMsg: no 4-byte count at offset " + std::to_string(iOffset) + " of " +
                        std::to_string(dataBytes.size()));
    }
    const auto at = static_cast<std::size_t>(iOffset);
    // Only the first two bytes of the count field are read, low byte first: 06 00 is 6, and FF FF
    // becomes -1 through the signed cast and is refused below.
    const auto count = static_cast<std::int16_t>(dataBytes[at] | (dataBytes[at + 1] << 8));
    if (count < 0) throw WireError("CommonFunctions.GetMsg: negative count " + std::to_string(count));
    // The four count bytes are known to be there, so this subtraction cannot go below zero.
    if (static_cast<std::size_t>(count) > dataBytes.size() - at - 4) {
        throw WireError("CommonFunctions.GetMsg: text of " + std::to_string(count) + " bytes at offset " +
                        std::to_string(at + 4) + " of " + std::to_string(dataBytes.size()) + " goes past the end");
    }
    std::string text = BytesToString(dataBytes.subspan(at + 4, static_cast<std::size_t>(count)));
    // Moved last, so an exception from the text conversion also leaves the offset unchanged. From
    // offset 10 with a count of 6 it becomes 20, the start of whatever follows.
    iOffset += 4 + count;
    return text;
}

std::string CommonFunctions::GetJsonMsg(std::string_view strMsg, std::string_view strKey) {
    // Worked in UTF-16 units so "2 characters" means what it always meant, whatever the text.
    const std::u16string msg = Utf8ToUtf16(strMsg);
    const std::u16string key = Utf8ToUtf16(strKey);
    const std::size_t at = msg.find(key);
    if (at == std::u16string::npos) return {};
    // The 2 skips the key's closing quote and the colon. In {"code":12,"msg":"ok"} the key code is
    // found at 2, so start is 2 + 4 + 2 = 8, the next comma is at 10 and the value is 12. A space
    // after the colon would stay in the value.
    const std::size_t start = at + key.size() + 2;
    // substr throws for a start past the end, so a text that stops right after the key returns
    // empty here.
    if (start > msg.size()) return {};
    const std::size_t end = msg.find_first_of(u",}", start);
    if (end == std::u16string::npos) return {};
    std::u16string value = msg.substr(start, end - start);
    value.erase(std::remove(value.begin(), value.end(), u'"'), value.end());
    return Utf16ToUtf8(value);
}

void CommonFunctions::SetSystemInfo(const System_Info& systemInfo) { g_systemInfo = systemInfo; }

// Returns a reference to the shared object, not a copy, so a later SetSystemInfo changes what the
// holder sees.
const System_Info& CommonFunctions::GetSystemInfo() { return g_systemInfo; }

std::string CommonFunctions::GetHeaderAddress(bool bCustomHeader, std::uint8_t byGender, std::uint32_t dwUser_Id,
                                              std::string_view strHeaderExtensionName) {
    const std::string ext = bCustomHeader ? std::string(strHeaderExtensionName) : "0" + std::to_string(byGender) + "png";
    return g_systemInfo.strWebServerAddress + "/" + g_systemInfo.strHeaderDir + "/" + std::to_string(dwUser_Id) + "." + ext;
}

}  // namespace net

namespace net {

namespace {

// RFC 3986 percent-encoding (curl's), so '&', '=', '#', '+' and spaces in a password cannot
// change the query.
std::string PercentEncode(std::string_view v) {
    char* e = curl_easy_escape(nullptr, v.data(), static_cast<int>(v.size()));
    if (!e) throw WireError("CommonFunctions.UpLoadHeaderFile: cannot encode the query");
    std::string out(e);
    // The escaped text is libcurl's own allocation and has to go back through curl_free; it has
    // been copied into out by now.
    curl_free(e);
    return out;
}

}  // namespace

bool CommonFunctions::UpLoadHeaderFile(const FileUploader& upload, std::string_view strAccount,
                                       std::string_view strPassword, const std::string& strLocalFileName,
                                       std::string& strRespnse) {
    // Cleared before the early return, so an answer from an earlier call cannot be taken for this
    // one's.
    strRespnse.clear();
    std::error_code ec;
    // An empty std::function would throw when called, so it counts as a failure. The error_code
    // overload makes a file that cannot be examined return false too, instead of throwing.
    if (!upload || !std::filesystem::is_regular_file(strLocalFileName, ec)) return false;
    const std::string url = g_systemInfo.strWebServerAddress + "/" + g_systemInfo.strHeaderUpLoadPage +
                            "?Account=" + PercentEncode(strAccount) + "&Password=" + PercentEncode(strPassword);
    UploadResult result = upload(url, strLocalFileName);
    // Handed over before success is judged, so the caller gets the server's text for a failed
    // upload as well. The search below has to use strRespnse, because result.text has been moved
    // from.
    strRespnse = std::move(result.text);
    return result.ok && strRespnse.find("success") != std::string::npos;
}

}  // namespace net
