// CommonFunctions: the text, address and copy helpers of the record code, the web-server
// settings used for head images, and (when the layout engine is present) struct conversion.
// Every function checks its lengths and counts and raises WireError; nothing reads past an end.
// SetSystemInfo is called once at start, before any thread reads the settings.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/StructLayout.h"

namespace net {

// Sends `filePath` as a form file upload (POST, field "file") to `url` and waits for the answer:
// the response text, and whether the transfer succeeded. The engine's HttpClient provides one
// (UploadFileBlocking); the codec does not link the engine.
struct UploadResult {
    bool ok = false;
    std::string text;
};
using FileUploader = std::function<UploadResult(const std::string& url, const std::string& filePath)>;

struct System_Info {
    std::string strWebServerAddress;
    std::string strHeaderDir;
    std::string strHeaderUpLoadPage;
};

class CommonFunctions {
public:
    // A record's bytes by its layout. When iStartIndex >= 0 and iLen > 0 the iLen bytes from
    // iStartIndex are cut out of the result (a cut outside the bytes is an error); every caller
    // in the system passes (-1, 0).
    static std::vector<std::uint8_t> ObjectToBytes(const StructLayout& layout, const Value& sendData,
                                                   int iStartIndex = -1, int iLen = 0, CodecOptions options = {});
    // A record of `layout` from the first bytes of `bytes`; bytes missing at the end read as zero.
    static Value BytesToObject(std::span<const std::uint8_t> bytes, const StructLayout& layout,
                               CodecOptions options = {});

    // The first iLen bytes (all when iLen is -1) as UTF-16LE, every NUL character removed, so a
    // zero-filled fixed field yields just its text.
    static std::string BytesToString(std::span<const std::uint8_t> bytes, int iLen = -1);
    // With -1 the UTF-16LE bytes of the text; otherwise iDstLen zero-filled bytes with them at the
    // start. A text longer than the field is an error.
    static std::vector<std::uint8_t> StringToBytes(std::string_view strSrc, int iDstLen = -1);
    // Copy into the start of dest; more bytes than dest holds is an error and nothing is copied.
    static void CopyBytesContent(std::span<std::uint8_t> dest, std::span<const std::uint8_t> src);
    static void CopyStringBytesContent(std::span<std::uint8_t> dest, std::string_view str);

    // "{0}.{1}.{2}.{3}" from the most significant byte: 0x0A010203 -> 10.1.2.3.
    static std::string Int2IP_LoginServer(std::uint32_t ipCode);
    // "{3}.{2}.{1}.{0}": 0x0302010A -> 10.1.2.3.
    static std::string Int2IP(std::uint32_t ipCode);

    // A text behind a 4-byte count field whose low 16 bits hold a signed byte count; iOffset
    // advances by 4 + count. A negative count or one past the end is an error, iOffset unchanged.
    static std::string GetMsg(std::span<const std::uint8_t> dataBytes, int& iOffset);
    // The value of strKey in flat JSON text, the way the servers' answers have always been read:
    // from 2 characters after the key to the next ',' or '}', double quotes removed; "" when the
    // key or a terminator is missing.
    static std::string GetJsonMsg(std::string_view strMsg, std::string_view strKey);

    static void SetSystemInfo(const System_Info& systemInfo);
    static const System_Info& GetSystemInfo();
    static std::string GetHeaderAddress(bool bCustomHeader, std::uint8_t byGender, std::uint32_t dwUser_Id,
                                        std::string_view strHeaderExtensionName);
    // Uploads the local file as a form file upload (POST) to strWebServerAddress + "/" +
    // strHeaderUpLoadPage + "?Account=...&Password=..." with both values percent-encoded, and
    // blocks until the answer is in. strRespnse receives the response text (empty when the file
    // is missing); true when the upload succeeded and the text contains "success". The URL
    // carries the password because the peer reads it there: it is never logged or kept here,
    // and the uploader given must not log it either.
    static bool UpLoadHeaderFile(const FileUploader& upload, std::string_view strAccount,
                                 std::string_view strPassword, const std::string& strLocalFileName,
                                 std::string& strRespnse);
};

}  // namespace net
