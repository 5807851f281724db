// Packet framing over the cipher and compression.
#include "net/PacketCodec.h"

#include <array>
#include <cstring>
#include <string>

#include "net/Compress.h"
#include "net/WireError.h"

namespace net {
namespace {

// A packet plus the cipher's alignment bytes (3) and the first-packet key (4), rounded up.
using WorkBuffer = std::array<std::uint8_t, SOCKET_BUFFER + 8>;

// Low byte first: the bytes 0x34 0x12 give 0x1234. Two readable bytes at p are the caller's duty.
std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// The check byte and every byte from offset 8 on, command ids included, must add up to 0 modulo
// 256. If those bytes total 0x1F0, the check byte has to be 0x10. Bytes 0 and 2 to 7 are not
// covered.
bool CheckCodeOk(std::span<const std::uint8_t> plain) {
    std::uint8_t sum = plain[1];
    for (std::size_t i = kInfoSize; i < plain.size(); ++i) sum = static_cast<std::uint8_t>(sum + plain[i]);
    return sum == 0;
}

// Deciphers the n packet bytes already in `work`, then splits and inflates.
DecodedPacket Finish(Encrypt& encrypt, WorkBuffer& work, std::size_t n) {
    // This moves the receive state on, so each packet may pass here once and in arrival order. The
    // extra room in work serves the spare bytes the call needs.
    encrypt.CrevasseBuffer(work, static_cast<std::uint16_t>(n));
    DecodedPacket out;
    out.head = ReadCmdHead(work);
    // Summed over n bytes only, leaving out the padding. A mismatch is reported, not thrown, and
    // the payload is still unpacked.
    out.checkCodeOk = CheckCodeOk({work.data(), n});
    std::span<const std::uint8_t> body(work.data() + kHeadSize, n - kHeadSize);
    // Any non-zero value counts as compressed, though EncodePacket writes only 1.
    if (out.head.CmdInfo.cbVersion != 0) {
        try {
            // The limit stops a small packet from inflating without bound.
            out.payload = Compress::DecompressBytes(body, kMaxPayload);
        } catch (const WireError& e) {
            throw PacketError(PacketError::Kind::BadPayload, std::string("packet payload refused: ") + e.what());
        }
    } else {
        out.payload.assign(body.begin(), body.end());
    }
    return out;
}

}  // namespace

CMD_Info ReadCmdInfo(std::span<const std::uint8_t> b) {
    if (b.size() < kInfoSize) throw WireError("CMD_Info needs 8 bytes, got " + std::to_string(b.size()));
    CMD_Info info;
    info.cbVersion = b[0];
    info.cbCheckCode = b[1];
    info.wPacketSize = Le16(&b[2]);
    // Each byte is widened before the shift; b[7] promoted to a signed int could otherwise run
    // into the sign bit.
    info.dwReserved = std::uint32_t{b[4]} | (std::uint32_t{b[5]} << 8) | (std::uint32_t{b[6]} << 16) |
                      (std::uint32_t{b[7]} << 24);
    return info;
}

CMD_Head ReadCmdHead(std::span<const std::uint8_t> b) {
    if (b.size() < kHeadSize) throw WireError("CMD_Head needs 12 bytes, got " + std::to_string(b.size()));
    CMD_Head head;
    head.CmdInfo = ReadCmdInfo(b);
    head.CommandInfo.wMainCmdID = Le16(&b[8]);
    head.CommandInfo.wSubCmdID = Le16(&b[10]);
    return head;
}

// Fields go out byte by byte, low byte first, so neither host byte order nor struct padding
// reaches the wire.
void WriteCmdHead(const CMD_Head& h, std::span<std::uint8_t> o) {
    if (o.size() < kHeadSize) throw WireError("CMD_Head needs 12 bytes of room, got " + std::to_string(o.size()));
    o[0] = h.CmdInfo.cbVersion;
    o[1] = h.CmdInfo.cbCheckCode;
    o[2] = static_cast<std::uint8_t>(h.CmdInfo.wPacketSize);
    o[3] = static_cast<std::uint8_t>(h.CmdInfo.wPacketSize >> 8);
    for (int i = 0; i < 4; ++i) o[4 + i] = static_cast<std::uint8_t>(h.CmdInfo.dwReserved >> (8 * i));
    o[8] = static_cast<std::uint8_t>(h.CommandInfo.wMainCmdID);
    o[9] = static_cast<std::uint8_t>(h.CommandInfo.wMainCmdID >> 8);
    o[10] = static_cast<std::uint8_t>(h.CommandInfo.wSubCmdID);
    o[11] = static_cast<std::uint8_t>(h.CommandInfo.wSubCmdID >> 8);
}

// Reads the size from the packet as received, before deciphering. The lower bound keeps n -
// kHeadSize from wrapping in Finish; the upper one keeps the copy inside WorkBuffer.
std::uint16_t CheckedPacketSize(std::span<const std::uint8_t> info) {
    const std::uint16_t size = ReadCmdInfo(info).wPacketSize;
    if (size < kHeadSize || size > SOCKET_BUFFER) {
        throw PacketError(PacketError::Kind::BadSize,
                          "packet size " + std::to_string(size) + " is outside 12..8192");
    }
    return size;
}

std::vector<std::uint8_t> EncodePacket(Encrypt& encrypt, std::uint16_t wMainCmdID, std::uint16_t wSubCmdID,
                                       std::span<const std::uint8_t> payload) {
    // The receiver refuses a payload that inflates beyond 65535 bytes (what its 16-bit sizes
    // carry), so a larger one is refused here too, however well it compresses.
    if (payload.size() > kMaxPayload) {
        throw PacketError(PacketError::Kind::TooLarge,
                          "command " + std::to_string(wMainCmdID) + "/" + std::to_string(wSubCmdID) + " has " +
                              std::to_string(payload.size()) + " payload bytes; at most 65535 can be sent");
    }
    // Declared outside the branch because payload is re-pointed at it and read again at the copy
    // below.
    std::vector<std::uint8_t> compressed;
    std::uint8_t flag = 0;
    if (payload.size() >= kCompressThreshold) {
        compressed = Compress::CompressBytes(payload);
        payload = compressed;
        flag = 1;
    }
    // The first packet grows by the key, so it holds at most 8192 - 12 - 4 = 8176 payload bytes,
    // later ones 8180. No other send may come between this test and EncryptBuffer.
    const std::size_t keyBytes = encrypt.FirstPacketPending() ? 4 : 0;
    if (kHeadSize + payload.size() + keyBytes > SOCKET_BUFFER) {
        throw PacketError(PacketError::Kind::TooLarge,
                          "command " + std::to_string(wMainCmdID) + "/" + std::to_string(wSubCmdID) + " needs " +
                              std::to_string(kHeadSize + payload.size() + keyBytes) +
                              " bytes; a packet holds at most 8192");
    }
    // Zero-filled, so the alignment bytes behind the payload have a defined value.
    WorkBuffer work{};
    CMD_Head head;
    // Size and check code are not set here; EncryptBuffer has to supply them.
    head.CmdInfo.cbVersion = flag;
    head.CommandInfo.wMainCmdID = wMainCmdID;
    head.CommandInfo.wSubCmdID = wSubCmdID;
    WriteCmdHead(head, work);
    // An empty span may hold a null pointer, which memcpy does not allow even for zero bytes.
    if (!payload.empty()) std::memcpy(work.data() + kHeadSize, payload.data(), payload.size());
    // The length passed excludes the key: 20 payload bytes give 32, and n comes back as 36 on the
    // first packet.
    const std::uint16_t n = encrypt.EncryptBuffer(work, static_cast<std::uint16_t>(kHeadSize + payload.size()));
    return {work.begin(), work.begin() + n};
}

// Bytes beyond the packet's own size are ignored. The input is copied, so the caller's buffer
// stays enciphered, and the size checks throw before the receive state moves.
DecodedPacket DecodePacket(Encrypt& encrypt, std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kInfoSize)
        throw PacketError(PacketError::Kind::Truncated, "packet of " + std::to_string(bytes.size()) + " bytes has no head");
    const std::size_t n = CheckedPacketSize(bytes);
    if (bytes.size() < n) {
        throw PacketError(PacketError::Kind::Truncated,
                          "packet of " + std::to_string(n) + " bytes but only " + std::to_string(bytes.size()) + " given");
    }
    WorkBuffer work{};
    std::memcpy(work.data(), bytes.data(), n);
    return Finish(encrypt, work, n);
}

DecodedPacket DecodeClientFirstPacket(Encrypt& encrypt, std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kInfoSize)
        throw PacketError(PacketError::Kind::Truncated, "packet of " + std::to_string(bytes.size()) + " bytes has no head");
    const std::size_t n = CheckedPacketSize(bytes);
    // Keeps n - kHeadSize - 4 from wrapping; exactly 16 is a command without payload.
    if (n < kHeadSize + 4) throw PacketError(PacketError::Kind::BadSize, "a first packet has at least 16 bytes");
    if (bytes.size() < n) {
        throw PacketError(PacketError::Kind::Truncated,
                          "packet of " + std::to_string(n) + " bytes but only " + std::to_string(bytes.size()) + " given");
    }
    const std::uint32_t key = std::uint32_t{bytes[12]} | (std::uint32_t{bytes[13]} << 8) |
                              (std::uint32_t{bytes[14]} << 16) | (std::uint32_t{bytes[15]} << 24);
    WorkBuffer work{};
    std::memcpy(work.data(), bytes.data(), kHeadSize);
    // Closes the gap left by the key: of 36 bytes, the 20 from offset 16 move to offset 12, and
    // Finish gets 32.
    std::memcpy(work.data() + kHeadSize, bytes.data() + kHeadSize + 4, n - kHeadSize - 4);
    // Must precede Finish, which deciphers with this key. A packet refused by the size checks
    // leaves the cipher unkeyed.
    encrypt.AcceptPeerKey(key);
    return Finish(encrypt, work, n - 4);
}

}  // namespace net
