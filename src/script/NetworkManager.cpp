// NetworkManager: clients, event queue, per-frame dispatch, helpers.
#include "script/NetworkManager.h"

#include <pthread.h>

#include <future>

#include "engine/core/Engine.h"
#include "engine/fs/Md5.h"
#include "engine/http/HttpClient.h"
#include "engine/log/LogStream.h"
#include "framework/Facade.h"
#include "net/ByteBuffer.h"
#include "net/CommonFunctions.h"
#include "net/Encrypt.h"
#include "net/PacketCodec.h"
#include "script/ScriptDispatch.h"

namespace AppFramework::Manager {
namespace {

// One queue for the whole process, not one per manager. Clients add to it through QueueEvent and
// DispatchEvents empties it in arrival order, so obj must be held for each access to sEvents.
struct Events {
    std::recursive_mutex obj;  // re-entrant: scripts run inside the drain and may queue
    std::deque<std::pair<int, std::shared_ptr<net::Package>>> sEvents;
};

Events& E() {
    static Events* e = new Events();  // I/O completions may still queue during exit
    return *e;
}

}  // namespace

NetworkManager* NetworkManager::instance = nullptr;
std::uint16_t NetworkManager::ConnectId = 0;

// The shared cell holds a plain pointer to this manager. Client callbacks keep a weak reference to
// the cell, so they neither extend the manager's life nor follow a stale pointer: Shutdown writes
// null into it.
NetworkManager::NetworkManager() : self_(std::make_shared<NetworkManager*>(this)) {}

NetworkManager::~NetworkManager() {
    // Usually the second run after OnDestroy. That is harmless: the map is empty by then and the
    // thread is no longer joinable.
    Shutdown();
    if (instance == this) instance = nullptr;
}

void NetworkManager::Awake() {
    instance = this;
    // Assigning to a std::thread that is still joinable ends the program, so a repeated Awake must
    // leave here.
    if (ioThread_.joinable()) return;
    // Without the guard, run() would return as soon as no handler is pending, and later
    // connections would have no thread. It must exist before the thread starts.
    work_ = std::make_unique<asio::executor_work_guard<asio::io_context::executor_type>>(io_.get_executor());
    ioThread_ = std::thread([this] {
        // Linux limits a thread name to 16 bytes with the terminating zero; this one takes 15, so
        // a longer name would be refused.
        pthread_setname_np(pthread_self(), "NetworkManager");
        io_.run();
    });
}

// Must not run on the I/O thread, because it joins that thread.
void NetworkManager::Shutdown() {
    transfers_.clear();
    DownWWW.reset();
    http_.reset();
    std::map<std::uint16_t, std::shared_ptr<SocketClient>> clients;
    {
        std::lock_guard<std::mutex> lock(mapMutex_);
        // Clients are taken out under the lock and closed after it is released. A client that
        // reports its removal while closing ends up in Remove, which locks the same non-recursive
        // mutex.
        clients.swap(SocketClientMap);
    }
    for (auto& [id, c] : clients) c->Close();
    if (work_) work_.reset();
    if (ioThread_.joinable()) {
        // Makes run() return without waiting for handlers still queued, so join does not hang on a
        // slow connection.
        io_.stop();
        ioThread_.join();
    }
    // Only now, with the I/O thread gone: its handlers read this to reach the manager (a client
    // reporting its own removal), and the map they would look in is already empty.
    *self_ = nullptr;
}

void NetworkManager::OnDestroy() {
    Shutdown();
    engine::Log().Error("~NetworkManager was destroy");
    if (instance == this) instance = nullptr;
}

void NetworkManager::SyncIoForTests() {
    std::promise<void> done;
    auto f = done.get_future();
    // The marker captures the promise by reference, which holds because this function waits for
    // it. The I/O thread must be running, and the caller must not be on it, or the wait never
    // ends.
    asio::post(io_, [&] { done.set_value(); });
    f.wait();
}

// ---- clients ------------------------------------------------------------------------------------

std::shared_ptr<SocketClient> NetworkManager::getSocketClient(std::uint16_t socketID) {
    // The lock covers both lookup and creation, so two callers asking for the same id get one
    // client.
    std::lock_guard<std::mutex> lock(mapMutex_);
    auto& slot = SocketClientMap[socketID];
    if (!slot) {
        std::weak_ptr<NetworkManager*> owner = self_;
        SocketClient::Owner o;
        o.queue = [](int key, std::shared_ptr<net::Package> p) { QueueEvent(key, std::move(p)); };
        // Reports carry the id and the reporting client, so that Remove can tell it from a
        // successor under the same id. Queued events need no manager, as the queue is static.
        o.remove = [owner](std::uint16_t id, const SocketClient* which) {
            auto m = owner.lock();
            if (!m || *m == nullptr) return;
            (*m)->Remove(id, which);
        };
        slot = std::make_shared<SocketClient>(io_, socketID, std::move(o));
    }
    return slot;
}

// With which set, the entry goes only if it is still that client. Say client A under id 1 was
// replaced by B: a late report from A finds B and leaves it alone. A null which removes whatever
// holds the id.
void NetworkManager::Remove(std::uint16_t socketID, const SocketClient* which) {
    std::shared_ptr<SocketClient> removed;
    {
        std::lock_guard<std::mutex> lock(mapMutex_);
        auto it = SocketClientMap.find(socketID);
        if (it == SocketClientMap.end() || (which != nullptr && it->second.get() != which)) return;
        removed = std::move(it->second);
        SocketClientMap.erase(it);
    }
    // Closed outside the lock, and the local shared pointer keeps the client alive until Close
    // returns.
    removed->Close();
}

std::size_t NetworkManager::ClientCount() {
    std::lock_guard<std::mutex> lock(mapMutex_);
    return SocketClientMap.size();
}

void NetworkManager::SendConnect(const std::string& ip, int port, std::uint16_t socketID) {
    getSocketClient(socketID)->ConnectServer(ip, port);
}

// Unlike SendConnect, this does not create a client: a package for an unknown id is dropped
// silently. The shared pointer is copied so that sending happens without the map lock and survives
// a removal in between.
void NetworkManager::SendMessage(const net::Package& package) {
    std::shared_ptr<SocketClient> c;
    {
        std::lock_guard<std::mutex> lock(mapMutex_);
        auto it = SocketClientMap.find(package.socketID);
        if (it == SocketClientMap.end()) return;
        c = it->second;
    }
    // A package without a buffer is sent as a bare command with an empty payload.
    const std::vector<std::uint8_t> bytes = package.buffer ? package.buffer->ToBytes() : std::vector<std::uint8_t>{};
    c->SendMessage(package.wMainCmdID, package.wSubCmdID, bytes);
}

void NetworkManager::Disconnect(std::uint16_t socketID) {
    ConnectId = socketID;
    Remove(socketID, nullptr);
}

// An id with no client counts as disconnected.
bool NetworkManager::IsDisconnect(std::uint16_t socketID) {
    std::lock_guard<std::mutex> lock(mapMutex_);
    auto it = SocketClientMap.find(socketID);
    return it == SocketClientMap.end() || !it->second->Connected();
}

// ---- codec and helpers ----------------------------------------------------------------------------

std::vector<std::uint8_t> NetworkManager::encoder(std::uint16_t m, std::uint16_t s, std::span<const std::uint8_t> src,
                                                  net::Encrypt& enc) {
    return net::EncodePacket(enc, m, s, src);
}

// The length argument is only logged; decoding goes by the size of the span.
NetworkManager::Decoded NetworkManager::decoder(std::span<const std::uint8_t> bytes, int length, net::Encrypt& enc) {
    engine::Log().Warning("length= " + std::to_string(length));
    auto p = net::DecodePacket(enc, bytes);
    return {p.head.CommandInfo.wMainCmdID, p.head.CommandInfo.wSubCmdID, std::move(p.payload)};
}

std::string NetworkManager::S2CIntToIp(std::uint32_t ipCode) { return net::CommonFunctions::Int2IP_LoginServer(ipCode); }
std::string NetworkManager::C2SIntToIp(std::uint32_t ipCode) { return net::CommonFunctions::Int2IP(ipCode); }

std::string NetworkManager::GetMd5String(const std::string& str) {
    if (str.empty()) return {};
    return engine::fs::Md5Hex(str);
}

// Reads the buffer by a list of codes and returns one text per code, in order. Codes 1, 2 and 4
// read a byte, a short or an int; 0 and entries that are not whole numbers give "null" and read
// nothing. Any other code reads a string whose length is the previous result: if code 2 has just
// read 5, the next string is read with length 5.
std::vector<std::string> NetworkManager::GetData(const std::vector<lua::ScriptValue>& data, net::ByteBuffer& buffer) {
    std::vector<std::string> out;
    engine::Log().Info("data.leng==" + std::to_string(data.size()));
    for (std::size_t i = 0; i < data.size(); ++i) {
        const auto& v = data[i];
        std::string result = "null";
        std::string shown = "null";
        long long code = 0;
        bool numeric = false;
        if (std::holds_alternative<double>(v.v) || std::holds_alternative<std::int64_t>(v.v)) {
            code = static_cast<long long>(v.AsNumber());
            numeric = true;
        } else if (const auto* s = std::get_if<std::string>(&v.v)) {
            try {
                std::size_t used = 0;
                code = std::stoll(*s, &used);
                // The whole text must be a number: "12" is accepted, while "12x" stops after two
                // characters and is not.
                numeric = used == s->size();
            } catch (const std::exception&) {
            }
        }
        if (numeric) {
            switch (code) {
                case 0: break;
                case 1: result = shown = std::to_string(buffer.ReadByte()); break;
                // The casts make the result unsigned: a short of -1 comes out as "65535".
                case 2: result = shown = std::to_string(static_cast<std::uint16_t>(buffer.ReadShort())); break;
                case 4: result = shown = std::to_string(static_cast<std::uint32_t>(buffer.ReadInt())); break;
                default: {
                    int len = 0;
                    try {
                        // A previous result of "null", or one too large for int, makes stoi throw
                        // and leaves the length at 0. So does a string code in first place.
                        len = out.empty() ? 0 : std::stoi(out.back());
                    } catch (const std::exception&) {
                    }
                    result = buffer.ReadString(len);
                    // Texts may be login data (a password): the log gets their length only.
                    shown = "<text of " + std::to_string(result.size()) + " bytes>";
                }
            }
        }
        engine::Log().Info("num==" + (numeric ? std::to_string(code) : std::string("null")) + "    s[" + std::to_string(i) +
                           "]===" + shown);
        out.push_back(std::move(result));
    }
    return out;
}

// ---- events ---------------------------------------------------------------------------------------

void NetworkManager::QueueEvent(int key, std::shared_ptr<net::Package> package) {
    std::lock_guard<std::recursive_mutex> lock(E().obj);
    E().sEvents.emplace_back(key, std::move(package));
}

std::size_t NetworkManager::PendingEvents() {
    std::lock_guard<std::recursive_mutex> lock(E().obj);
    return E().sEvents.size();
}

void NetworkManager::DispatchEvents() {
    std::lock_guard<std::recursive_mutex> lock(E().obj);
    while (!E().sEvents.empty()) {
        // Taken off the queue before the scripts run, so a nested drain cannot deliver it twice.
        // Events that scripts queue meanwhile are handled by this same loop.
        auto ev = std::move(E().sEvents.front());
        E().sEvents.pop_front();
        Facade::Instance().SendMessageCommand(
            "DispatchMessage", std::pair<int32_t, lua::ScriptValue>(ev.first, lua::ScriptValue::Shared(std::move(ev.second))));
    }
}

SocketTimeouts NetworkManager::Timeouts;

void NetworkManager::WatchClients() {
    std::vector<std::shared_ptr<SocketClient>> clients;
    {
        std::lock_guard<std::mutex> lock(mapMutex_);
        for (auto& [id, c] : SocketClientMap) clients.push_back(c);
    }
    // A report removes the client from the map, so the watch runs over a copy.
    const double now = GetEngine().GetTime().UnscaledTime();
    // Runs without the map lock, since the removal that a report leads to needs it.
    for (auto& c : clients) c->Watch(now, Timeouts);
}

// Clients are watched before the drain, so an event queued by a client during the watch reaches
// the scripts in the same frame.
void NetworkManager::Update() {
    WatchClients();
    DispatchEvents();
    // Developer shortcut of desktop builds: F1 drops connection 1 (to try the scripts' reconnect).
    if (GetEngine().GetInput().GetKey(engine::KeyCode::F1)) {
        engine::Log().Error("  F!!!!!!!!!!!!!!!!!!!!!!!!!!!   " + std::to_string(ConnectId));
        Disconnect(1);
    }
    if (downDonePending_) {
        // The flag and the finished download are cleared before the callback, so a script that
        // starts the next download from it does not have its new state wiped.
        downDonePending_ = false;
        DownWWW.reset();
        DownLuaMethod.Call({lua::ScriptValue(101), lua::ScriptValue(" ")});
    }
}

void NetworkManager::CallIOSPay(const std::string&, const std::string&) {
    if (IOSPayCall) IOSPayCall(std::string(kPlaceholderReceipt));
}

// Calls the Network module through ScriptDispatch directly, so LuaBehaviour::initialize is not
// checked on this path.
void NetworkManager::OnInit() { ScriptDispatch::CallMethod("Network", "Start"); }
void NetworkManager::Unload() { ScriptDispatch::CallMethod("Network", "Unload"); }

}  // namespace AppFramework::Manager
