// LinkPeer: the server side of one game-server connection for tests, on real loopback sockets:
// listens on 127.0.0.1 (a free port), accepts, deciphers the client's packets (taking its key
// from the first one) and sends packets or raw bytes back. Blocking calls bounded by a time-out.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "net/CipherConfig.h"
#include "net/Encrypt.h"
#include "net/PacketCodec.h"

namespace testpeer {

// The development cipher set from the source tree, installed for the process on first use.
std::shared_ptr<const net::CipherConfig> DevCipher();

class LinkPeer {
public:
    LinkPeer();
    ~LinkPeer();
    int Port() const { return port_; }

    // Waits for the next connection (replacing the current one). False on time-out.
    bool Accept(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // The next whole packet from the client, deciphered (the first one also gives the key).
    // Nothing when the client closed or the time-out passed.
    std::optional<net::DecodedPacket> Receive(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Bytes of the last packet received, as they arrived (for size checks).
    std::size_t LastWireSize() const { return lastWire_; }
    std::uint32_t ClientKey() const { return key_; }

    // An enciphered packet for the client (requires its first packet to have been received).
    std::vector<std::uint8_t> Packet(std::uint16_t main, std::uint16_t sub, std::span<const std::uint8_t> payload);
    // A packet whose payload is sent as given, flagged compressed or not, with the check code
    // optionally spoiled.
    std::vector<std::uint8_t> RawPayloadPacket(std::uint16_t main, std::uint16_t sub, std::span<const std::uint8_t> body,
                                               bool compressedFlag, bool spoilCheckCode = false);
    bool SendBytes(std::span<const std::uint8_t> bytes);
    bool Send(std::uint16_t main, std::uint16_t sub, std::span<const std::uint8_t> payload = {});
    // True when the client closed its side within the time-out.
    bool WaitClosed(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    void CloseConnection();

private:
    bool ReadExact(std::uint8_t* p, std::size_t n, std::chrono::milliseconds timeout);
    int listen_ = -1;
    int conn_ = -1;
    int port_ = 0;
    std::unique_ptr<net::Encrypt> enc_;
    bool keyed_ = false;
    std::uint32_t key_ = 0;
    std::size_t lastWire_ = 0;
};

}  // namespace testpeer
