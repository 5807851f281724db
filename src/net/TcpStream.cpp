// TcpStream on POSIX sockets (see the header for why not asio).
#include "net/TcpStream.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace net {
namespace {

// Opens an IPv4 connection within a time limit, then moves bytes over it with blocking calls.
// Connect switches the socket to non-blocking while it waits and back to blocking before handing
// it out, which WriteAll and Read rely on. The atomic shut_ flag links the threads: Shutdown sets
// it before touching the socket, and the transfer loops test it.
void SetWhy(std::string* why, std::string text) {
    if (why != nullptr) *why = std::move(text);
}

}  // namespace

TcpStream::~TcpStream() {
    if (fd_ >= 0) ::close(fd_);
}

std::unique_ptr<TcpStream> TcpStream::Adopt(int fd) { return std::unique_ptr<TcpStream>(new TcpStream(fd)); }

std::unique_ptr<TcpStream> TcpStream::Connect(const std::string& host, int port, std::chrono::milliseconds timeout,
                                              std::string* why) {
    if (port <= 0 || port > 65535) {
        SetWhy(why, "the port is outside 1..65535");
        return nullptr;
    }
    if (host.empty()) {
        SetWhy(why, "no host");
        return nullptr;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0 || found == nullptr) {
        SetWhy(why, std::string("name resolution failed: ") + ::gai_strerror(rc));
        return nullptr;
    }
    sockaddr_in addr{};
    // Copying the first result lets the list be freed before connecting. The AF_INET hint is what
    // makes sockaddr_in the right size.
    std::memcpy(&addr, found->ai_addr, sizeof addr);
    ::freeaddrinfo(found);

    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) {
        SetWhy(why, std::string("socket: ") + std::strerror(errno));
        return nullptr;
    }
    // From here the stream owns the descriptor, so every early return below closes it through the
    // destructor.
    auto stream = std::unique_ptr<TcpStream>(new TcpStream(fd));
    // Non-blocking only for the connect, so that an unreachable host costs at most `timeout`.
    const int flags = ::fcntl(fd, F_GETFL, 0);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    // EINPROGRESS means the connect is still under way; an immediate success skips the wait below.
    if (rc != 0 && errno != EINPROGRESS) {
        SetWhy(why, std::string("connect: ") + std::strerror(errno));
        return nullptr;
    }
    if (rc != 0) {
        pollfd p{fd, POLLOUT, 0};
        // The deadline is fixed once, so a poll interrupted by a signal resumes with only the time
        // left: of 5000 ms, an interruption after 2000 leaves about 3000.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                SetWhy(why, "connect timed out");
                return nullptr;
            }
            rc = ::poll(&p, 1, static_cast<int>(left.count()));
            if (rc > 0) break;
            if (rc == 0) {
                SetWhy(why, "connect timed out");
                return nullptr;
            }
            if (errno != EINTR) {
                SetWhy(why, std::string("poll: ") + std::strerror(errno));
                return nullptr;
            }
        }
        // Poll also wakes for a refused connect, so SO_ERROR decides whether it succeeded.
        int err = 0;
        socklen_t len = sizeof err;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
        if (err != 0) {
            SetWhy(why, std::string("connect: ") + std::strerror(err));
            return nullptr;
        }
    }
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);  // commands are small and interactive
    return stream;
}

// Each pass sends what the socket accepts: if 600 of 1000 bytes go out, the next pass offers the
// remaining 400. After false, a leading part may already have been sent.
bool TcpStream::WriteAll(const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        if (shut_.load()) return false;
        const ssize_t n = ::send(fd_, data, size, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::ptrdiff_t TcpStream::Read(std::uint8_t* data, std::size_t size) {
    for (;;) {
        if (shut_.load()) return -1;
        const ssize_t n = ::recv(fd_, data, size, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        // A read woken by Shutdown returns 0: report it as the failure it is.
        if (n == 0 && shut_.load()) return -1;
        return n;
    }
}

// End of stream and failure both end the loop, so callers detect them by comparing the result with
// size: 8 wanted, 5 received, then a close returns 5.
std::size_t TcpStream::ReadFull(std::uint8_t* data, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const std::ptrdiff_t n = Read(data + got, size - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

void TcpStream::Shutdown() {
    // The exchange lets only the first caller reach the socket. Setting the flag first ensures
    // that a reader woken by the shutdown sees it and returns -1, not 0.
    if (shut_.exchange(true)) return;
    ::shutdown(fd_, SHUT_RDWR);
}

}  // namespace net
