// A valid cipher set for the fuzz targets, made in code so they need no files: a permutation
// from a fixed shuffle and arbitrary constants. Any valid set exercises the same code.
#pragma once

#include <memory>
#include <numeric>
#include <utility>

#include "net/CipherConfig.h"

inline std::shared_ptr<const net::CipherConfig> FuzzCipherConfig() {
    auto c = std::make_shared<net::CipherConfig>();
    std::iota(c->sendByteMap.begin(), c->sendByteMap.end(), 0);
    std::uint32_t s = 12345;
    for (int i = 255; i > 0; --i) {
        s = s * 1103515245u + 12345u;
        std::swap(c->sendByteMap[i], c->sendByteMap[(s >> 8) % (i + 1)]);
    }
    for (int x = 0; x < 256; ++x) c->recvByteMap[c->sendByteMap[x]] = static_cast<std::uint8_t>(x);
    c->initialXorKey = 0x12345678;
    c->packetKey = 0xA55AA55A;
    c->seedMultiplier = 241103;
    c->seedAddend = 2533101;
    return c;
}
