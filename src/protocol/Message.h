// Message: one command structure of the catalog as a value: zeroed by the parameterless
// constructor, read from a payload by the other, written back by GetBytes. This is how the
// games' field-by-field records are built and read from C++ (the scripts use the Lua codec).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "net/StructLayout.h"

namespace protocol {

class Message {
public:
    // The structure by name ("CMD_S_FishTrace" or "CMD_Fish.CMD_S_FishTrace"), every field zero
    // and every fixed array at its full length. Unknown names are a net::LayoutError.
    explicit Message(std::string_view structure);
    // Reads the structure from the start of `payload`; too few bytes is a net::LayoutError naming
    // the field, and nothing partial is kept.
    Message(std::string_view structure, std::span<const std::uint8_t> payload, const net::CodecOptions& opt = {});

    const net::StructLayout& Layout() const { return *layout_; }
    const net::Value& Fields() const { return value_; }
    const net::Value& operator[](std::string_view field) const { return value_[field]; }
    // Replaces one field; the name must be declared (checked when written).
    void Set(std::string_view field, net::Value v);
    // The payload; values that do not fit their fields are a net::LayoutError.
    std::vector<std::uint8_t> GetBytes(const net::CodecOptions& opt = {}) const;

private:
    const net::StructLayout* layout_;
    net::Value value_;
};

}  // namespace protocol

// A named record class over Message, for the structures a game reads by its constructor or
// writes with GetBytes:  CMD_Fish::CMD_S_FishTrace trace(payload);  trace["init_pos"][0]["x"].
#define QB_PROTO_MESSAGE(NS, Name)                                                              \
    struct Name : ::protocol::Message {                                                         \
        Name() : Message(#NS "." #Name) {}                                                      \
        explicit Name(std::span<const std::uint8_t> payload) : Message(#NS "." #Name, payload) {} \
    };

