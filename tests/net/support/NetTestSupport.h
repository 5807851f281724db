// Shared helpers of the net tests: hex forms of bytes and the checked-in development cipher set.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/CipherConfig.h"

namespace nettest {

std::string Hex(std::span<const std::uint8_t> bytes);  // "04 00 61 00"
std::vector<std::uint8_t> FromHex(std::string_view hex);  // spaces ignored
std::string SourceDir();                                  // QB_SOURCE_DIR
std::shared_ptr<const net::CipherConfig> DevConfig();     // config/cipher-dev.json

}  // namespace nettest
