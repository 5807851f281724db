// Errors raised by the wire codec. Every read of outside bytes (network, scripts, files) that
// would go past the end, every count that cannot be honoured and every refused packet ends in
// one of these; nothing here is undefined behaviour. The Lua surface turns them into Lua errors.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace net {

// Any malformed or out-of-range use of a buffer, cursor, field or cipher step. what() is
// "Where.Call: reason"; why() is the reason alone, for callers (the Lua surface) that name the
// call themselves.
class WireError : public std::runtime_error {
public:
    explicit WireError(const std::string& message) : std::runtime_error(message), whyAt_(0) {}
    WireError(const std::string& where, const std::string& why)
        : std::runtime_error(where + ": " + why), whyAt_(where.size() + 2) {}
    const char* why() const noexcept { return what() + whyAt_; }

private:
    std::size_t whyAt_;
};

// A received or outgoing packet that cannot be framed. The socket code closes the link on it.
class PacketError : public WireError {
public:
    enum class Kind {
        BadSize,      // wPacketSize outside 12..8192 (16..8192 for a client's first packet)
        Truncated,    // fewer bytes than wPacketSize
        BadPayload,   // compressed payload that does not inflate or inflates too far
        TooLarge,     // outgoing command does not fit one packet
    };
    PacketError(Kind kind, const std::string& what) : WireError(what), kind_(kind) {}
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

}  // namespace net
