// TcpStream: one blocking IPv4 TCP connection for the link sockets: a connect bounded in time,
// whole-buffer writes, plain reads, and a Shutdown that any thread may call to wake a reader
// blocked in Read. Written on POSIX sockets rather than asio because the link's design is one
// dedicated thread blocked in a read while other threads write and close: asio's synchronous
// socket objects are not safe for a close from another thread during a read, while shutdown(2)
// on a descriptor that stays open until the object dies is. The descriptor is closed only in the
// destructor, so a number is never reused under a thread that still reads it.
//
// Threads: Read from one thread at a time, WriteAll from one thread at a time (callers hold
// their send lock), Shutdown and Connected from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace net {

class TcpStream {
public:
    ~TcpStream();
    TcpStream(const TcpStream&) = delete;
    TcpStream& operator=(const TcpStream&) = delete;

    // Resolves `host` (a literal IPv4 address resolves to itself; names are asked for IPv4
    // addresses only), takes the first address and connects to it within `timeout`. Null on any
    // failure, with the reason in *why (no addresses or ports quoted: they are deployment data).
    static std::unique_ptr<TcpStream> Connect(const std::string& host, int port, std::chrono::milliseconds timeout,
                                              std::string* why = nullptr);
    // Adopts a connected descriptor (tests, socket pairs).
    static std::unique_ptr<TcpStream> Adopt(int fd);

    // Writes every byte (looping over short writes); false when the connection failed or was
    // shut down. Never raises SIGPIPE.
    bool WriteAll(const std::uint8_t* data, std::size_t size);
    // Reads at most `size` bytes: the count read, 0 when the peer closed, -1 on failure or after
    // Shutdown.
    std::ptrdiff_t Read(std::uint8_t* data, std::size_t size);
    // Reads exactly `size` bytes unless the stream ends or fails first; returns the count read.
    std::size_t ReadFull(std::uint8_t* data, std::size_t size);

    // Ends the connection both ways and wakes a blocked Read. Idempotent.
    void Shutdown();
    bool Connected() const { return !shut_.load(); }

private:
    explicit TcpStream(int fd) : fd_(fd) {}
    int fd_ = -1;
    std::atomic<bool> shut_{false};
};

}  // namespace net
