// The packet head (CMD_Info, CMD_Command, CMD_Head) and the two framing procedures every game
// server connection uses: EncodePacket (compress when large, encipher, first-packet key) and
// DecodePacket (bounds-checked size, decipher, inflate). Both socket clients call these; a
// development server uses the peer-side helpers at the end.
//
// Threads: a call touches only the Encrypt state it is given; EncodePacket advances its send
// half, DecodePacket its receive half (see Encrypt.h for who may call which).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "net/Encrypt.h"

namespace net {

inline constexpr std::size_t SOCKET_BUFFER = 8192;     // largest packet, first-packet key included
inline constexpr std::size_t kCompressThreshold = 1024;  // payloads this long or longer go compressed
inline constexpr std::size_t kInfoSize = 8;
inline constexpr std::size_t kHeadSize = 12;
// Received payloads are handed on with a 16-bit length; a larger inflated payload is refused.
inline constexpr std::size_t kMaxPayload = 0xFFFF;
inline constexpr std::uint16_t MDM_KN_COMMAND = 0;
inline constexpr std::uint16_t SUB_KN_DETECT_SOCKET = 1;
inline constexpr std::uint16_t SUB_KN_SHUT_DOWN_SOCKET = 2;

struct CMD_Info {
    std::uint8_t cbVersion = 0;  // non-zero: the payload is compressed
    std::uint8_t cbCheckCode = 0;
    std::uint16_t wPacketSize = 0;
    std::uint32_t dwReserved = 0;
};

struct CMD_Command {
    std::uint16_t wMainCmdID = 0;
    std::uint16_t wSubCmdID = 0;
};

struct CMD_Head {
    CMD_Info CmdInfo;
    CMD_Command CommandInfo;
};

// Little-endian, no gaps. Raise WireError when fewer than 8 / 12 bytes are given.
CMD_Info ReadCmdInfo(std::span<const std::uint8_t> bytes);
CMD_Head ReadCmdHead(std::span<const std::uint8_t> bytes);
void WriteCmdHead(const CMD_Head& head, std::span<std::uint8_t> out);

// For framing loops: the wPacketSize of the 8 information bytes at the start of `info`, refused
// with PacketError(BadSize) outside 12..8192. Call it as soon as 8 bytes are buffered, so that a
// bogus size can never stall or overrun the loop.
std::uint16_t CheckedPacketSize(std::span<const std::uint8_t> info);

// The finished packet for one command. Refused with PacketError(TooLarge), the cipher state
// untouched and nothing to send, when it would exceed 8192 bytes.
std::vector<std::uint8_t> EncodePacket(Encrypt& encrypt, std::uint16_t wMainCmdID, std::uint16_t wSubCmdID,
                                       std::span<const std::uint8_t> payload);

struct DecodedPacket {
    CMD_Head head;
    std::vector<std::uint8_t> payload;  // inflated when the head said compressed
    bool checkCodeOk = false;           // informational: servers are not known to fill it
};

// Decodes the packet at the start of `bytes` (wPacketSize of them; more may follow). Refuses
// with PacketError: BadSize (outside 12..8192), Truncated (fewer bytes than wPacketSize),
// BadPayload (a compressed payload that does not inflate or exceeds 65535 bytes). On BadSize and
// Truncated the cipher state is untouched; the socket code closes the link on any of them.
DecodedPacket DecodePacket(Encrypt& encrypt, std::span<const std::uint8_t> bytes);

// Peer side: the first packet a client sends carries its key at offsets 12..15. This takes the
// key (adopting it with Encrypt::AcceptPeerKey), removes it and decodes the rest. Later packets
// from that client go through DecodePacket; the peer's own sends through EncodePacket.
DecodedPacket DecodeClientFirstPacket(Encrypt& encrypt, std::span<const std::uint8_t> bytes);

}  // namespace net
