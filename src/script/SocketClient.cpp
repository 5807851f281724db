// SocketClient: connect, framing of received bytes, ordered writes, disconnect reports.
#include "script/SocketClient.h"

#include <cstdio>
#include <cstring>

#include "engine/log/LogStream.h"
#include "net/ByteBuffer.h"
#include "net/PacketCodec.h"
#include "net/WireError.h"

namespace AppFramework {

using asio::ip::tcp;

namespace {
// %g drops trailing zeros, so a limit of 10.0 reads "10" and 2.5 reads "2.5" in the time-out
// messages.
std::string Seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", s);
    return text;
}
}  // namespace

SocketClient::SocketClient(asio::io_context& io, std::uint16_t socketID, Owner owner)
    : io_(io), socketID_(socketID), owner_(std::move(owner)), m_Encrypt(std::make_unique<net::Encrypt>()) {}

SocketClient::~SocketClient() = default;

namespace {
// A function-local static is built on first use, so the provider can be set before this file's
// other statics would exist. All clients share it, and nothing locks it, so set it before another
// thread may read it.
std::function<SocketClient::Address()>& ConfiguredAddress() {
    static std::function<SocketClient::Address()> provider;
    return provider;
}
}  // namespace

void SocketClient::SetConfiguredAddress(std::function<Address()> provider) { ConfiguredAddress() = std::move(provider); }

void SocketClient::SendConnect() {
    // Without a provider the default Address has an empty host and port 0, which fails the check
    // below, so both cases end in the same log line.
    const Address a = ConfiguredAddress() ? ConfiguredAddress()() : Address{};
    if (a.host.empty() || a.host == "null" || a.port < 1 || a.port > 65535) {
        engine::Log().Error("SocketClient " + std::to_string(socketID_) + ": no game-socket address is configured");
        return;
    }
    ConnectServer(a.host, a.port);
}

void SocketClient::ConnectServer(const std::string& host, int port) {
    // These flags change on the calling thread, before the posted work runs, so Watch sees the
    // attempt as pending from its next call even if the I/O thread is busy.
    connected_ = false;
    isConnecting_ = true;
    connectPending_ = true;
    // The new count makes connectSeen_ restart its span, so a second ConnectServer during a
    // pending one gets the full time-out again.
    ++connectCount_;
    auto self = shared_from_this();
    // The socket, the receive position and the cipher are replaced on the I/O thread, where the
    // completions that use them run. The captured self keeps the client alive until then.
    asio::post(io_, [self, host, port] {
        // This must come before the close: the old connection's handlers then complete with an
        // abort error, find a different generation and return without reporting a disconnect.
        const unsigned gen = ++self->generation_;
        asio::error_code ignored;
        if (self->client) self->client->close(ignored);
        self->client.reset();
        {
            // Every connection starts afresh: the server expects a first packet with a key.
            std::lock_guard<std::mutex> lock(self->sendMutex_);
            self->m_Encrypt = std::make_unique<net::Encrypt>();
            // Packets still queued were encoded with the old cipher object, so they go together
            // with it. With writing_ false the next SendMessage starts a new chain of writes.
            self->writeQueue_.clear();
            self->writing_ = false;
        }
        // Forgets a partial packet of the old connection, so the new stream is read from a packet
        // boundary.
        self->position = 0;
        asio::error_code ec;
        tcp::endpoint ep;
        if (port > 0 && port <= 65535) {
            tcp::resolver resolver(self->io_);
            // This resolve is synchronous and holds up the I/O thread until it returns. It asks
            // for IPv4 only, to match the v4 socket opened below, and only the first address found
            // is tried.
            auto found = resolver.resolve(tcp::v4(), host, std::to_string(port), ec);
            if (!ec && !found.empty()) ep = *found.begin();
            if (!ec && found.empty()) ec = asio::error::host_not_found;
        } else {
            ec = asio::error::invalid_argument;
        }
        engine::Log().Info("Socket AddressFamily :InterNetworkServerIp:" + (ec ? std::string() : ep.address().to_string()));
        if (ec) {
            // Both flags are cleared by hand because no connect completion will follow; a
            // connectPending_ left set would later make Watch report a time-out as well.
            self->isConnecting_ = false;
            self->connectPending_ = false;
            self->OnDisconnected(DisType::Exception, ec.message());
            return;
        }
        self->client = std::make_unique<tcp::socket>(self->io_);
        self->client->open(tcp::v4(), ec);
        // Turns off Nagle's algorithm, so small commands are sent at once rather than held back to
        // be merged.
        if (!ec) self->client->set_option(tcp::no_delay(true), ec);
        self->client->async_connect(ep, [self, gen](const asio::error_code& cec) {
            // A newer ConnectServer or Abandon has taken over. The flags below then belong to that
            // attempt and must not be touched.
            if (gen != self->generation_) return;
            self->isConnecting_ = false;
            self->connectPending_ = false;
            ++self->readCount_;  // the silence of a new connection counts from here
            if (cec) {
                self->OnDisconnected(DisType::Exception, cec.message());
                return;
            }
            // Set before the Connect event is queued, so a script that answers the event with
            // SendMessage is not refused, and before StartRead, whose handler goes on reading only
            // while connected_ holds.
            self->connected_ = true;
            self->loggedIn_ = true;
            self->StartRead();
            self->owner_.queue(Protocal::Connect, std::make_shared<net::Package>(self->socketID_));
        });
        // Runs as soon as the connect has been started, not when it finishes. connectPending_ is
        // the flag that stays set until the completion.
        self->isConnecting_ = false;
    });
}

// One read is outstanding at a time: the handler starts the next one after OnReceived has copied
// the bytes, so byteBuffer can be reused.
void SocketClient::StartRead() {
    auto self = shared_from_this();
    const unsigned gen = generation_;
    // Never more than the receive buffer still holds: a full read behind a partial packet would
    // otherwise overflow it ("数据错误") on a perfectly valid stream.
    const std::size_t room = MAX_READ - position;
    // With 100 bytes of a partial packet waiting in tempByteBuffer, this read takes at most 32668
    // bytes.
    client->async_read_some(asio::buffer(byteBuffer.data(), room), [self, gen](const asio::error_code& ec, std::size_t n) {
        if (gen != self->generation_) return;
        if (ec || n == 0) {
            self->OnDisconnected(DisType::Disconnect, ec ? ec.message() : std::string("the server closed the connection"));
            return;
        }
        // Counts reads, not packets, so a few bytes of an unfinished packet are enough to restart
        // Watch's silence span.
        ++self->readCount_;
        self->OnReceived(self->byteBuffer.data(), n);
        // OnReceived may have led to a Close through the owner's callbacks. Close clears
        // connected_ at once but raises the generation only in posted work, so both are tested
        // before reading on.
        if (gen == self->generation_ && self->connected_ && self->client) self->StartRead();
    });
}

void SocketClient::OnReceived(const std::uint8_t* data, std::size_t count) {
    try {
        // StartRead's limit keeps socket reads within this bound; bytes fed in directly can exceed
        // it. With 32000 bytes waiting, 1000 more would make 33000 and are refused before the
        // copy.
        if (position + count > MAX_READ) {
            OnDisconnected(DisType::Disconnect, "数据错误");
            return;
        }
        std::memcpy(tempByteBuffer.data() + position, data, count);
        position += count;
        TryReadBuffer();
    } catch (const std::exception& e) {
        // TryReadBuffer handles its own decoding errors, so what arrives here was thrown outside
        // its inner try, for example by the owner's queue callback.
        engine::Log().Error(std::string("OnReceive--->>>") + e.what());
        OnDisconnected(DisType::Disconnect, e.what());
    }
}

// Takes whole packets off the front of tempByteBuffer until less than one is left, so one read may
// yield no event or several.
void SocketClient::TryReadBuffer() {
    const unsigned gen = generation_;
    while (position >= net::kInfoSize && gen == generation_) {
        net::DecodedPacket packet;
        std::size_t size = 0;
        try {
            // The size lies in the first kInfoSize bytes, so it can be checked before the rest of
            // the packet has arrived.
            size = net::ReadCmdInfo({tempByteBuffer.data(), net::kInfoSize}).wPacketSize;
            // A size below the head would never consume anything: refuse it at once.
            if (size < net::kHeadSize)
                throw net::PacketError(net::PacketError::Kind::BadSize, "packet size " + std::to_string(size) + " is below 12");
            if (size > kMaxPacket) {
                OnDisconnected(DisType::Disconnect, "解密错误");
                return;
            }
            // The bytes stay where they are and the size is read again after the next read: with
            // 200 bytes of a 300-byte packet, this returns and waits for 100 more.
            if (position < size) return;
            {
                std::lock_guard<std::mutex> lock(sendMutex_);  // the first send chose the receive key
                packet = net::DecodePacket(*m_Encrypt, {tempByteBuffer.data(), size});
            }
            // Source and target may overlap, hence memmove. With 500 bytes held and a 300-byte
            // packet, the last 200 move to the front and position becomes 200.
            std::memmove(tempByteBuffer.data(), tempByteBuffer.data() + size, position - size);
            position -= size;
            if (!packet.checkCodeOk) throw net::PacketError(net::PacketError::Kind::BadPayload, "check code does not match");
        } catch (const std::exception& e) {
            engine::Log().Error(std::string("TryReadBuffer--->>>") + e.what());
            OnDisconnected(DisType::Disconnect, e.what());
            return;
        }
        // Taken before the payload is moved: the order in which the arguments below are evaluated
        // is unspecified, and a moved-from vector could report 0.
        const auto payloadSize = static_cast<std::uint32_t>(packet.payload.size());
        // This key carries each received command, whatever its command ids; the script tells them
        // apart by the package.
        owner_.queue(Protocal::Login,
                     std::make_shared<net::Package>(packet.head.CommandInfo.wMainCmdID, packet.head.CommandInfo.wSubCmdID,
                                                    std::make_shared<net::ByteBuffer>(std::move(packet.payload)), payloadSize,
                                                    socketID_));
    }
}

void SocketClient::SendMessage(std::uint16_t wMainCmdID, std::uint16_t wSubCmdID, std::span<const std::uint8_t> payload) {
    if (!connected_) {
        engine::Log().Error("client.connected----->>false");
        OnDisconnected(DisType::Disconnect, "WriteMessage faild");
        return;
    }
    {
        std::lock_guard<std::mutex> lock(sendMutex_);
        // Encoding and queueing share one lock, so packets go out in the order in which the cipher
        // encoded them. If EncodePacket throws, nothing has been queued and writing_ is unchanged.
        writeQueue_.push_back(net::EncodePacket(*m_Encrypt, wMainCmdID, wSubCmdID, payload));
        // A running chain of writes will reach the new packet by itself. Starting another would
        // put two async_write calls on one socket, and their bytes could mix.
        if (writing_) return;
        writing_ = true;
    }
    auto self = shared_from_this();
    asio::post(io_, [self] { self->DoWrite(); });
}

void SocketClient::DoWrite() {
    const std::vector<std::uint8_t>* front = nullptr;
    {
        std::lock_guard<std::mutex> lock(sendMutex_);
        // The empty test and the clearing of writing_ share one lock with SendMessage. A packet
        // queued from the main thread is therefore either seen here or finds writing_ false and
        // starts a new chain.
        if (writeQueue_.empty() || !client) {
            writeQueue_.clear();
            writing_ = false;
            return;
        }
        front = &writeQueue_.front();  // deque elements stay put while others are appended
    }
    auto self = shared_from_this();
    const unsigned gen = generation_;
    asio::async_write(*client, asio::buffer(*front), [self, gen](const asio::error_code& ec, std::size_t) {
        // Bumped before the outcome is looked at, since Watch only needs to know that the write
        // has ended.
        ++self->writeCount_;
        {
            std::lock_guard<std::mutex> lock(self->sendMutex_);
            if (gen != self->generation_ || ec) {
                self->writeQueue_.clear();
                self->writing_ = false;
            } else {
                // The packet leaves the queue only now, because async_write reads from its bytes
                // until it completes.
                self->writeQueue_.pop_front();
            }
        }
        if (gen != self->generation_) return;
        if (ec) {
            engine::Log().Error("OnWrite--->>>" + ec.message());
            self->OnDisconnected(DisType::Disconnect, ec.message());
            return;
        }
        self->DoWrite();
    });
}

// The exchange lets one caller through per connection, so a read error and a Watch time-out that
// meet on different threads give one report.
void SocketClient::OnDisconnected(DisType kind, const std::string& text) {
    // Only a client that connected reports; a connect that never succeeded stays silent.
    if (!loggedIn_.exchange(false)) return;
    isConnecting_ = false;
    // The client is removed before the event is queued. Passing the pointer along with the id lets
    // the owner tell this client from another one with the same id.
    owner_.remove(socketID_, this);
    auto package = std::make_shared<net::Package>(socketID_);
    package->buffer = std::make_shared<net::ByteBuffer>(net::ByteBuffer::HoldingString(text));
    owner_.queue(kind == DisType::Exception ? Protocal::Exception : Protocal::Disconnect, std::move(package));
    engine::Log().Error("Connection was closed by the server:>" + text + " Distype:>" +
                        (kind == DisType::Exception ? "Exception" : "Disconnect") + " socketID:>" + std::to_string(socketID_));
}

void SocketClient::Watch(double now, const SocketTimeouts& limits) {
    // Asked on each call, even with no connect pending, because Still also records the count and
    // time that the next call compares with.
    const bool connectStill = connectSeen_.Still(connectCount_.load(), now);
    if (connectPending_) {
        if (connectStill && limits.connect > 0 && now - connectSeen_.since > limits.connect) {
            const std::string why = "connect timed out after " + Seconds(limits.connect) + " s";
            engine::Log().Error("SocketClient " + std::to_string(socketID_) + ": " + why);
            connectPending_ = false;
            isConnecting_ = false;
            // The flags are cleared first so that the next frame does not fire again. Abandon then
            // raises the generation, which silences a connect completion that arrives late.
            Abandon();
            OnDisconnected(DisType::Exception, why);
        }
        return;
    }
    if (!connected_) return;
    bool writing = false;
    {
        std::lock_guard<std::mutex> lock(sendMutex_);
        writing = writing_;
    }
    const bool writeStill = writeSeen_.Still(writeCount_.load(), now);
    // While nothing is being written the span is moved along, so it measures one write and not the
    // idle time before it. After a last write at 50 s, a send at 200 s would otherwise count as
    // 150 s without progress.
    if (!writing) writeSeen_.since = now;
    if (writing && writeStill && limits.write > 0 && now - writeSeen_.since > limits.write) {
        OnDisconnected(DisType::Disconnect, "write timed out after " + Seconds(limits.write) + " s");
        return;
    }
    const bool readStill = readSeen_.Still(readCount_.load(), now);
    // The limit must be exceeded: with 30 s, a silence of exactly 30 s still passes.
    if (readStill && limits.read > 0 && now - readSeen_.since > limits.read)
        OnDisconnected(DisType::Disconnect, "nothing received for " + Seconds(limits.read) + " s");
}

// connected_ falls at once, so SendMessage refuses from here on; the socket itself is left to the
// I/O thread, which owns it.
void SocketClient::Abandon() {
    connected_ = false;
    auto self = shared_from_this();
    asio::post(io_, [self] {
        ++self->generation_;
        if (self->client) {
            // Shutdown fails on a socket that never finished connecting, and that is of no
            // interest here.
            asio::error_code ignored;
            self->client->shutdown(tcp::socket::shutdown_both, ignored);
            self->client->close(ignored);
        }
        self->client.reset();
    });
}

void SocketClient::Close() {
    // With loggedIn_ cleared first, completions still under way find nothing to report in
    // OnDisconnected, so a wanted close raises no event.
    loggedIn_ = false;
    connectPending_ = false;
    Abandon();
}

}  // namespace AppFramework
