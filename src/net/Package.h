// Package: one script socket event as the scripts receive it (command ids, a byte buffer over
// the payload or over a reason text, payload length, connection id). SendStructData: a plain
// carrier of one outgoing command. Plain records; no locking, no checks.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "net/ByteBuffer.h"

namespace net {

struct Package {
    std::uint16_t wMainCmdID = 0;
    std::uint16_t wSubCmdID = 0;
    std::shared_ptr<ByteBuffer> buffer;
    std::uint32_t wSize = 0;
    std::uint16_t socketID = 0;

    Package() = default;
    explicit Package(std::uint16_t socketID_) : socketID(socketID_) {}
    Package(std::uint16_t mainCmd, std::uint16_t subCmd, std::shared_ptr<ByteBuffer> buf, std::uint32_t size,
            std::uint16_t socketID_)
        : wMainCmdID(mainCmd), wSubCmdID(subCmd), buffer(std::move(buf)), wSize(size), socketID(socketID_) {}
};

struct SendStructData {
    std::uint16_t Cmd = 0;
    std::vector<std::uint8_t> Data;
    int iStartIndex = 0;
    int iLen = 0;

    SendStructData() = default;
    SendStructData(std::uint16_t cmd, std::vector<std::uint8_t> data, int index, int len)
        : Cmd(cmd), Data(std::move(data)), iStartIndex(index), iLen(len) {}
};

}  // namespace net
