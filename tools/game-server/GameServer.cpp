// GameServer over standalone asio with C++20 coroutines, one thread. Writes are synchronous
// (encode + write in one call, no suspension between), so the rolling cipher's send state
// follows the order of the bytes on the wire even with the keep-alive probes running beside the
// scenario.
#include "GameServer.h"

#include <asio.hpp>

#include <deque>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "net/Encrypt.h"
#include "net/PacketCodec.h"
#include "net/StructLayout.h"
#include "net/Utf16.h"
#include "net/WireError.h"
#include "protocol/Catalog.h"

namespace gameserver {

using asio::awaitable;
using asio::use_awaitable;
using asio::ip::tcp;
using json = nlohmann::json;

// ---- scenario ---------------------------------------------------------------------------------
namespace {

// Converts a JSON tree to a net::Value tree by recursion, so nested arrays and objects keep their
// shape. BuildPayload feeds the result to a layout's Encode.
net::Value ToValue(const json& j) {
    switch (j.type()) {
        case json::value_t::boolean: return net::Value::Bool(j.get<bool>());
        // The parser stores integers without a minus sign as unsigned and negative ones as signed,
        // so 7 becomes a UInt and -7 an Int.
        case json::value_t::number_integer: return net::Value::Int(j.get<std::int64_t>());
        case json::value_t::number_unsigned: return net::Value::UInt(j.get<std::uint64_t>());
        case json::value_t::number_float: return net::Value::Float(j.get<double>());
        case json::value_t::string: return net::Value::Text(j.get<std::string>());
        case json::value_t::array: {
            auto a = net::Value::Array();
            for (const auto& e : j) a.Push(ToValue(e));
            return a;
        }
        case json::value_t::object: {
            auto r = net::Value::Record();
            for (const auto& [k, v] : j.items()) r.Set(k, ToValue(v));
            return r;
        }
        // Null lands here and becomes a default-constructed Value.
        default: return {};
    }
}

// Joins the parts in list order into one byte string. Nothing is put between them: no length,
// terminator or padding, so a scenario has to spell out such bytes itself. If a part has several
// of the known keys, the first one tested below wins. An empty array gives an empty payload.
std::vector<std::uint8_t> BuildPayload(const json& parts) {
    std::vector<std::uint8_t> out;
    if (!parts.is_array()) throw std::runtime_error("\"payload\" must be an array of parts");
    for (const auto& p : parts) {
        std::vector<std::uint8_t> piece;
        if (p.contains("struct")) {
            const auto& layout = protocol::Catalog::Instance().Get(p.at("struct").get<std::string>());
            // Without "value" the layout encodes an empty record.
            const json values = p.value("value", json::object());
            piece = layout.Encode(ToValue(values));
        } else if (p.contains("utf8")) {
            const auto s = p.at("utf8").get<std::string>();
            piece.assign(s.begin(), s.end());
        } else if (p.contains("utf16")) {
            const auto u = net::Utf8ToUtf16(p.at("utf16").get<std::string>());
            // Each UTF-16 unit goes out low byte first: U+0041 becomes 41 00. A character outside
            // the basic plane takes two units, hence four bytes.
            for (char16_t c : u) {
                piece.push_back(static_cast<std::uint8_t>(c));
                piece.push_back(static_cast<std::uint8_t>(c >> 8));
            }
        } else if (p.contains("u16")) {
            const auto v = p.at("u16").get<std::uint16_t>();
            // Low byte first as well: 258 (0x0102) becomes 02 01.
            piece = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
        } else {
            throw std::runtime_error("a payload part needs \"struct\", \"utf8\", \"utf16\" or \"u16\"");
        }
        out.insert(out.end(), piece.begin(), piece.end());
    }
    return out;
}

}  // namespace

std::vector<Step> ParseSteps(const json& steps, const std::string& source);

// Turns scenario text into sessions ready to play. Problems in the document's shape or in a step
// are thrown with `source` in front, so the message names the file.
Scenario ParseScenario(const std::string& text, const std::string& source) {
    // With exceptions turned off, a syntax error yields a discarded value, which the next line
    // reports together with the source name.
    const json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) throw std::runtime_error(source + ": not a JSON object");
    Scenario sc;
    // Seconds between probes; zero or a negative number turns them off in KeepAlive.
    sc.keepAliveSeconds = doc.value("keepAliveSeconds", 5.0);
    // A document without "sessions" is itself the only session, so a simple scenario can put
    // "first" and "steps" at the top level.
    const json sessions = doc.contains("sessions") ? doc["sessions"] : json::array({doc});
    if (!sessions.is_array()) throw std::runtime_error(source + ": \"sessions\" must be an array");
    for (const auto& sj : sessions) {
        Session session;
        // "first" ties the session to one opening command. A missing "main" or "sub" in it counts
        // as 0 and must match exactly; it is not a wildcard.
        if (sj.contains("first")) {
            session.anyFirst = false;
            session.main = sj["first"].value("main", std::uint16_t{0});
            session.sub = sj["first"].value("sub", std::uint16_t{0});
        }
        if (!sj.contains("steps") || !sj["steps"].is_array()) throw std::runtime_error(source + ": \"steps\" must be an array");
        session.steps = ParseSteps(sj["steps"], source);
        sc.sessions.push_back(std::move(session));
    }
    return sc;
}

// Does the checking and encoding up front, so that a bad step fails while the scenario loads and
// not in the middle of a client's session. Errors inside a step are rethrown with the source and
// the step's position, counted from 1.
std::vector<Step> ParseSteps(const json& steps, const std::string& source) {
    std::vector<Step> out;
    int n = 0;
    for (const auto& s : steps) {
        ++n;
        try {
            Step st;
            const std::string kind = s.at("do").get<std::string>();
            st.main = s.value("main", std::uint16_t{0});
            st.sub = s.value("sub", std::uint16_t{0});
            if (kind == "expect") {
                st.kind = Step::Kind::Expect;
                st.structName = s.value("struct", std::string());
                // The result is dropped on purpose: the lookup runs here so that an exception from
                // it carries the step number.
                if (!st.structName.empty()) protocol::Catalog::Instance().Get(st.structName);
                // The log fields have an effect only together with "struct", because Describe
                // needs the layout to decode them.
                if (s.contains("log")) st.logFields = s["log"].get<std::vector<std::string>>();
            } else if (kind == "send") {
                st.kind = Step::Kind::Send;
                // The payload is encoded once, here; each client that plays this session is sent
                // the same plain bytes, which Write then encodes for its own connection.
                st.payload = BuildPayload(s.value("payload", json::array()));
            } else if (kind == "wait") {
                st.kind = Step::Kind::Wait;
                st.seconds = s.at("seconds").get<double>();
            } else if (kind == "echo") {
                st.kind = Step::Kind::Echo;
            } else if (kind == "shutdown") {
                st.kind = Step::Kind::Shutdown;
            } else {
                throw std::runtime_error("unknown step \"" + kind + "\"");
            }
            out.push_back(std::move(st));
        } catch (const std::exception& e) {
            throw std::runtime_error(source + ": step " + std::to_string(n) + ": " + e.what());
        }
    }
    return out;
}

Scenario LoadScenario(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + ": cannot be read");
    std::stringstream ss;
    ss << in.rdbuf();
    return ParseScenario(ss.str(), path);
}

// ---- server -----------------------------------------------------------------------------------

struct GameServer::Impl {
    std::shared_ptr<const net::CipherConfig> cipher;
    Scenario scenario;
    LogFn log;
    asio::io_context io;
    tcp::acceptor acceptor{io};
    // Atomic because SessionsEnded may be read from a thread other than the one inside Run.
    std::atomic<int> ended{0};
    // Compared with `ended` after its increment, which is then at least 1, so 0 means no limit.
    int stopAfter = 0;
    int nextId = 0;

    void Log(const std::string& line) {
        if (log) log(line);
    }

    // One connection. Play and KeepAlive share it through a shared_ptr, so it lives until the
    // later of the two is done. Each client has its own `enc`, since the cipher state follows that
    // connection's bytes.
    struct Client {
        explicit Client(tcp::socket s, std::shared_ptr<const net::CipherConfig> c) : socket(std::move(s)), enc(std::move(c)) {}
        tcp::socket socket;
        net::Encrypt enc;
        bool keyed = false;
        bool open = true;
        int id = 0;
    };

    // Returns true when the whole packet was written. The `open` test comes before the encoding,
    // so a closed client's send state stays put. A failed write does not close the client; that is
    // left to Play, whose read fails when the connection is gone.
    static bool Write(Client& s, std::uint16_t main, std::uint16_t sub, std::span<const std::uint8_t> payload) {
        if (!s.open) return false;
        const auto packet = net::EncodePacket(s.enc, main, sub, payload);
        asio::error_code ec;
        asio::write(s.socket, asio::buffer(packet), ec);
        return !ec;
    }

    // Reads exactly one packet: the fixed-size header first, then the remaining bytes its length
    // field announces. A closed connection or a read error surfaces as an exception from co_await
    // and ends the session in Play. The caller must keep the client alive across the suspension.
    static awaitable<net::DecodedPacket> Read(Client& s) {
        std::array<std::uint8_t, net::SOCKET_BUFFER> buf{};
        co_await asio::async_read(s.socket, asio::buffer(buf.data(), net::kInfoSize), use_awaitable);
        // The size has to lie between kInfoSize and the buffer's length, because the next read
        // subtracts the former and fills the latter.
        const std::uint16_t size = net::CheckedPacketSize({buf.data(), net::kInfoSize});
        co_await asio::async_read(s.socket, asio::buffer(buf.data() + net::kInfoSize, size - net::kInfoSize), use_awaitable);
        // The client's first packet has its own decoder; `keyed` makes sure it is used once per
        // connection.
        if (!s.keyed) {
            s.keyed = true;
            co_return net::DecodeClientFirstPacket(s.enc, {buf.data(), size});
        }
        co_return net::DecodePacket(s.enc, {buf.data(), size});
    }

    awaitable<void> KeepAlive(std::shared_ptr<Client> s) {
        if (scenario.keepAliveSeconds <= 0) co_return;
        asio::steady_timer t(io);
        // Waits before it sends, so the first probe comes one full interval after the start.
        // Closing the client does not cancel the timer; the coroutine notices at its next wake-up
        // and then lets go of the client.
        while (s->open) {
            t.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(scenario.keepAliveSeconds)));
            co_await t.async_wait(use_awaitable);
            // Play may have closed the client during the wait.
            if (!s->open) break;
            if (Write(*s, net::MDM_KN_COMMAND, net::SUB_KN_DETECT_SOCKET, {})) Log("client " + std::to_string(s->id) + ": keep-alive probe");
        }
    }

    // The next command of the client that is not a keep-alive answer.
    awaitable<net::DecodedPacket> NextCommand(Client& s) {
        for (;;) {
            auto p = co_await Read(s);
            // Only the main id is tested, so every command of this group is swallowed, whatever
            // its sub id.
            if (p.head.CommandInfo.wMainCmdID == net::MDM_KN_COMMAND) {
                Log("client " + std::to_string(s.id) + ": keep-alive answered");
                continue;
            }
            co_return p;
        }
    }

    // Builds the log text for a command, such as "command 3/7 (12 bytes)", followed by "
    // name=value" for each requested field found in the decoded struct. Fields that are not found
    // are left out. A decoding error is added to the text and does not end the session.
    std::string Describe(const Step& st, const net::DecodedPacket& p) {
        std::string line = "command " + std::to_string(p.head.CommandInfo.wMainCmdID) + "/" +
                           std::to_string(p.head.CommandInfo.wSubCmdID) + " (" + std::to_string(p.payload.size()) + " bytes)";
        if (st.structName.empty() || st.logFields.empty()) return line;
        try {
            const auto v = protocol::Catalog::Instance().Get(st.structName).Decode(p.payload, {.textMode = net::TextMode::Utf8, .zeroFillShortInput = true});
            for (const auto& f : st.logFields)
                if (const auto* m = v.Find(f)) line += " " + f + "=" + m->ToString();
        } catch (const std::exception& e) {
            line += std::string(" (does not decode: ") + e.what() + ")";
        }
        return line;
    }

    // Runs one client from its first packet to its close: picks the session by that packet, plays
    // the steps in order, then keeps reading until the client leaves. Other clients get their turn
    // at each co_await.
    awaitable<void> Play(std::shared_ptr<Client> s) {
        const std::string who = "client " + std::to_string(s->id);
        try {
            auto first = co_await Read(*s);
            Log(who + ": connected; first " + Describe({}, first));
            const Session* session = nullptr;
            // The first match wins, so a session without "first" hides those listed after it.
            for (const auto& c : scenario.sessions)
                if (c.anyFirst || (c.main == first.head.CommandInfo.wMainCmdID && c.sub == first.head.CommandInfo.wSubCmdID)) {
                    session = &c;
                    break;
                }
            if (session == nullptr) throw std::runtime_error("no session of the scenario starts with that command");
            // The opening command has already been read, so it is queued here for the first expect
            // or echo step, even if send or wait steps come before that. Later ones read from the
            // socket.
            std::deque<net::DecodedPacket> pending{std::move(first)};
            asio::co_spawn(io, KeepAlive(s), asio::detached);
            for (const auto& st : session->steps) {
                switch (st.kind) {
                    case Step::Kind::Expect:
                    case Step::Kind::Echo: {
                        net::DecodedPacket p;
                        if (!pending.empty()) {
                            p = std::move(pending.front());
                            pending.pop_front();
                        } else {
                            p = co_await NextCommand(*s);
                        }
                        if (st.kind == Step::Kind::Echo) {
                            Write(*s, p.head.CommandInfo.wMainCmdID, p.head.CommandInfo.wSubCmdID, p.payload);
                            Log(who + ": echoed " + Describe(st, p));
                        } else if (p.head.CommandInfo.wMainCmdID != st.main || p.head.CommandInfo.wSubCmdID != st.sub) {
                            Log(who + ": expected " + std::to_string(st.main) + "/" + std::to_string(st.sub) + ", got " +
                                Describe(st, p));
                        } else {
                            Log(who + ": " + Describe(st, p));
                        }
                        break;
                    }
                    case Step::Kind::Send:
                        Write(*s, st.main, st.sub, st.payload);
                        Log(who + ": sent " + std::to_string(st.main) + "/" + std::to_string(st.sub) + " (" +
                            std::to_string(st.payload.size()) + " bytes)");
                        break;
                    case Step::Kind::Wait: {
                        asio::steady_timer t(io, std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                     std::chrono::duration<double>(st.seconds)));
                        co_await t.async_wait(use_awaitable);
                        break;
                    }
                    case Step::Kind::Shutdown:
                        // This sends the order only. The socket stays open and later steps still
                        // run; closing is up to the client.
                        Write(*s, net::MDM_KN_COMMAND, net::SUB_KN_SHUT_DOWN_SOCKET, {});
                        Log(who + ": shutdown order sent");
                        break;
                }
            }
            // Play out: answer nothing more, wait for the client to close.
            for (;;) (void)co_await NextCommand(*s);
        } catch (const std::exception& e) {
            // The read loop above has no other exit, so an ordinary disconnect is logged here too.
            Log(who + ": session ended (" + e.what() + ")");
        }
        // Cleared before the close so that KeepAlive and Write leave the closed socket alone. The
        // error-code form of close does not throw.
        s->open = false;
        asio::error_code ec;
        s->socket.close(ec);
        // Clients that matched no session or dropped early count as well. Reaching the limit stops
        // the whole loop, including sessions still running.
        if (++ended == stopAfter) io.stop();
    }

    awaitable<void> AcceptLoop() {
        for (;;) {
            tcp::socket sock = co_await acceptor.async_accept(use_awaitable);
            auto s = std::make_shared<Client>(std::move(sock), cipher);
            s->id = ++nextId;
            asio::co_spawn(io, Play(s), asio::detached);
        }
    }
};

GameServer::GameServer(std::shared_ptr<const net::CipherConfig> cipher, Scenario scenario, LogFn log)
    : impl_(std::make_unique<Impl>()) {
    impl_->cipher = std::move(cipher);
    impl_->scenario = std::move(scenario);
    impl_->log = std::move(log);
}

// Defaulted here because Impl is a complete type only in this file.
GameServer::~GameServer() = default;

// Must come before Run, which accepts on this socket. Listens on loopback only and returns the
// actual port, so passing 0 gives the one the system picked. Failures throw. The address-reuse
// option needs an open socket and has to be set before the bind to count.
int GameServer::Listen(int port) {
    tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port));
    impl_->acceptor.open(ep.protocol());
    impl_->acceptor.set_option(tcp::acceptor::reuse_address(true));
    impl_->acceptor.bind(ep);
    impl_->acceptor.listen();
    return impl_->acceptor.local_endpoint().port();
}

// Blocks and serves on the calling thread until the given number of sessions has ended or Stop is
// called. With 1 it returns after the first client is done.
void GameServer::Run(int stopAfterSessions) {
    impl_->stopAfter = stopAfterSessions;
    asio::co_spawn(impl_->io, impl_->AcceptLoop(), asio::detached);
    impl_->io.run();
}

// May be called from another thread. Sessions in progress are left suspended, not played to their
// end.
void GameServer::Stop() { impl_->io.stop(); }
int GameServer::SessionsEnded() const { return impl_->ended.load(); }

}  // namespace gameserver
