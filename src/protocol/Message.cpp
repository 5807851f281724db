// Message: a thin holder of a catalog layout and its value.
#include "protocol/Message.h"

#include "protocol/Catalog.h"

namespace protocol {

// layout_ is declared before value_ and so is set when Zero() runs; swapping the two members would
// use an unset pointer.
Message::Message(std::string_view structure)
    : layout_(&Catalog::Instance().Get(structure)), value_(layout_->Zero()) {}

Message::Message(std::string_view structure, std::span<const std::uint8_t> payload, const net::CodecOptions& opt)
    : layout_(&Catalog::Instance().Get(structure)), value_(layout_->Decode(payload, opt)) {}

void Message::Set(std::string_view field, net::Value v) {
    // Tested before value_ is touched, so an unknown name throws and leaves the message unchanged.
    if (!layout_->FindField(field)) throw net::LayoutError(layout_->Name() + "." + std::string(field) + ": no such field");
    value_.Set(field, std::move(v));
}

std::vector<std::uint8_t> Message::GetBytes(const net::CodecOptions& opt) const { return layout_->Encode(value_, opt); }

}  // namespace protocol
