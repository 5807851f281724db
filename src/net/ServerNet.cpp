// ServerNet: the link manager (see the header for the threads and locks).
#include "net/ServerNet.h"

#include <condition_variable>
#include <deque>
#include <limits>
#include <map>
#include <stdexcept>

#include "engine/core/Engine.h"
#include "engine/log/LogStream.h"
#include "lua/LuaFunction.h"
#include "net/ByteBuffer.h"
#include "net/LinkSocket.h"
#include "script/ScriptDispatch.h"
#include "shell/AppConst.h"

namespace net {

// =============================================================================================
// [shared state]
// One process-wide block, never destroyed: receive threads are background threads and may still
// be ending while the process exits.
namespace {

// Each mutex guards the fields listed below it, up to the next mutex; the fields marked as main
// thread have no lock at all. Code that adds a field must put it under the lock its users already
// hold.
struct Shared {
    std::mutex linkMutex;  // the link table
    // The position is the link index. A slot can hold null after ReleaseSlot has emptied it, so
    // readers test the pointer as well as the range.
    std::vector<std::shared_ptr<LinkSocket>> linkSocket;

    std::map<int, std::array<std::string, 2>> serverIPs;  // main thread

    std::recursive_mutex obj;  // the request queue; held across one drain (scripts may re-enter)
    std::deque<RequestData> RequestDataList;
    // Scratch record that RequestMessageThread fills and then moves into the queue, so it may be
    // touched only while obj is held.
    RequestData requestData;
    // Set by the first dispatch of the process. Reconnecting or creating a new ServerNet does not
    // clear it; of the functions here only ResetForTests does.
    bool MessageOne = false;
    ServerNet::Dispatcher dispatcher;

    std::mutex errMutex;
    std::string ExceptionInfoCode;

    std::map<std::string, MsgFilter> filterFunc_Dict;  // main thread

    std::mutex closeMutex;
    std::vector<ServerNet::CloseSubscriber> closeSubscribers;

    std::mutex threadsMutex;
    std::condition_variable threadsCv;
    int liveThreads = 0;
};

// The block is created on first use, and C++ guarantees that two threads arriving together still
// build only one.
Shared& S() {
    static Shared* s = new Shared();
    return *s;
}

// Used when no dispatcher is installed. The payload is moved into a shared ByteBuffer, so the
// bytes live as long as the script value that refers to them and no longer depend on the queue
// entry.
void DefaultDispatch(std::uint16_t main, std::uint16_t sub, std::vector<std::uint8_t>&& data, std::uint16_t size, int idx) {
    auto buffer = std::make_shared<ByteBuffer>(std::move(data));
    AppFramework::ScriptDispatch::CallMethod(
        "Network", "OnSocket",
        {lua::ScriptValue(main), lua::ScriptValue(sub), lua::ScriptValue::Shared(std::move(buffer)), lua::ScriptValue(size),
         lua::ScriptValue(idx)});
}

}  // namespace

ServerNet* ServerNet::instance = nullptr;

ServerNet::ServerNet() = default;
// The pointer is cleared only if it still names this object, because a newer behaviour may have
// taken it over in Awake.
ServerNet::~ServerNet() {
    if (instance == this) instance = nullptr;
}

// =============================================================================================
// [link table and sends]

bool ServerNet::SendMessg(std::uint16_t wMainCmdID, std::uint16_t wSubCmdID, std::span<const std::uint8_t> sendDataBytes,
                          int idx, int iStartIndex, int iLen) {
    // Works in three steps: find or add the slot under the lock, replace a missing or dead
    // connection without the lock, then send on a locally held shared_ptr. That pointer keeps the
    // connection alive even if the slot is cleared in the meantime.
    Shared& s = S();
    std::shared_ptr<LinkSocket> conn;
    {
        std::lock_guard<std::mutex> lock(s.linkMutex);
        // At most one slot is added per call. With an empty table idx 0 grows it to size 1 and
        // goes on; idx 1 also grows it to size 1, but slot 1 does not exist yet, so the test below
        // throws. The added slot stays in the table.
        if (idx >= 0 && s.linkSocket.size() < static_cast<std::size_t>(idx) + 1)
            s.linkSocket.push_back(std::make_shared<LinkSocket>());
        if (idx < 0 || static_cast<std::size_t>(idx) >= s.linkSocket.size()) {
            throw std::out_of_range("link index " + std::to_string(idx) + " is outside the link table (size " +
                                    std::to_string(s.linkSocket.size()) +
                                    "); indexes are first used in the order 0, 1, 2, ...");
        }
        conn = s.linkSocket[static_cast<std::size_t>(idx)];
    }
    // A slot is reconnected here both when ReleaseSlot has left it null and when it holds a
    // LinkSocket that was never connected or has dropped.
    if (!conn || !conn->IsConnected()) {
        std::string host;
        // Without a usable address record the host stays empty and the port keeps this minimum
        // value; the connection attempt below is still made with them.
        int port = std::numeric_limits<int>::min();
        // The address map has no lock, so this read has to happen on the same thread as
        // SetServerIp, the main thread.
        if (auto rec = ServerIPs(idx)) {
            host = (*rec)[0];
            try {
                port = std::stoi((*rec)[1]);
            } catch (const std::exception&) {
            }
        }
        auto fresh = std::make_shared<LinkSocket>();
        // The replaced connection is closed before the slot takes the new one, so its loop can
        // neither deliver more commands nor clear the slot afterwards.
        if (conn) conn->Close();
        {
            std::lock_guard<std::mutex> lock(s.linkMutex);
            // The table was unlocked since the first check and DisconnectAll may have emptied it,
            // so the range is tested again before the slot is written.
            if (static_cast<std::size_t>(idx) < s.linkSocket.size()) s.linkSocket[static_cast<std::size_t>(idx)] = fresh;
        }
        fresh->SocketConnection(host, port, instance, idx);  // blocking, outside the table lock
        conn = fresh;
    }
    return conn->Send(wMainCmdID, wSubCmdID, sendDataBytes, iStartIndex, iLen);
}

// Only records the address. A link that is already open keeps its connection; the new address
// counts from the next connect that SendMessg makes. The port is kept as decimal text and parsed
// back there.
void ServerNet::SetServerIp(const std::string& ip, int prot, int idx) {
    S().serverIPs[idx] = {ip, std::to_string(prot)};
}

std::optional<std::array<std::string, 2>> ServerNet::ServerIPs(int idx) {
    auto& m = S().serverIPs;
    auto it = m.find(idx);
    if (it == m.end()) return std::nullopt;
    return it->second;
}

std::size_t ServerNet::LinkTableSize() {
    std::lock_guard<std::mutex> lock(S().linkMutex);
    return S().linkSocket.size();
}

// Returns null both for an index outside the table and for an emptied slot. The caller gets its
// own share of the connection, so it can use it after the lock is gone.
std::shared_ptr<LinkSocket> ServerNet::Link(int idx) {
    std::lock_guard<std::mutex> lock(S().linkMutex);
    auto& t = S().linkSocket;
    if (idx < 0 || static_cast<std::size_t>(idx) >= t.size()) return nullptr;
    return t[static_cast<std::size_t>(idx)];
}

// The slot is set to null and not erased, because erasing it would shift the connections behind it
// to other indexes.
void ServerNet::ReleaseSlot(int idx, const LinkSocket* which) {
    // Locals are destroyed in reverse order, so being declared before the lock makes this one go
    // last. If it held the final share, the LinkSocket destructor would otherwise run with
    // linkMutex held.
    std::shared_ptr<LinkSocket> released;  // dropped after the lock
    std::lock_guard<std::mutex> lock(S().linkMutex);
    auto& t = S().linkSocket;
    if (idx < 0 || static_cast<std::size_t>(idx) >= t.size()) return;
    if (t[static_cast<std::size_t>(idx)].get() == which) released = std::move(t[static_cast<std::size_t>(idx)]);
}

// =============================================================================================
// [request queue]

void ServerNet::RequestMessageThread(std::uint16_t wMainCmdID, std::uint16_t wSubCmdID, std::vector<std::uint8_t> byData,
                                     std::uint16_t wSize, int idx) {
    // Called from the receive threads. Since a drain holds obj throughout, a receive thread waits
    // here until the scripts of the current drain have returned.
    Shared& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.obj);
    try {
        s.requestData.wMainCmdID = wMainCmdID;
        s.requestData.wSubCmdID = wSubCmdID;
        s.requestData.byData = std::move(byData);
        s.requestData.wSize = wSize;
        s.requestData.idx = idx;
        s.RequestDataList.push_back(std::move(s.requestData));
    } catch (const std::exception& e) {
        engine::Log().Error(std::string("入队消息出错=") + e.what());
        // PostException takes errMutex while obj is held. Code that holds errMutex must therefore
        // not go on to take obj, or the two threads could block each other.
        PostException("_95006");
    }
}

std::size_t ServerNet::PendingRequests() {
    std::lock_guard<std::recursive_mutex> lock(S().obj);
    return S().RequestDataList.size();
}

bool ServerNet::MessageOne() {
    std::lock_guard<std::recursive_mutex> lock(S().obj);
    return S().MessageOne;
}

// An empty dispatcher brings back DefaultDispatch, because SendRequestMessage tests the function
// before it calls it.
void ServerNet::SetDispatcher(Dispatcher dispatcher) {
    std::lock_guard<std::recursive_mutex> lock(S().obj);
    S().dispatcher = std::move(dispatcher);
}

// Runs until the queue is empty, so commands that a script queues on this thread during the drain
// are handed out in the same call and not in the next frame.
void ServerNet::SendRequestMessage() {
    Shared& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.obj);
    while (!s.RequestDataList.empty()) {
        try {
            sendRequestData = std::move(s.RequestDataList.front());
            s.RequestDataList.pop_front();
        } catch (const std::exception& e) {
            engine::Log().Error(std::string("出队消息出错=") + e.what());
            PostException("_95007");
            continue;
        }
        std::uint16_t main = sendRequestData.wMainCmdID;
        // Only the main id of the first command is replaced. A first command with ids 1 and 100
        // arrives as 10001 and 100 with its own payload; the second arrives with its own ids. The
        // flag is set before the dispatch, so a drain started from inside that script call does
        // not mark a second command.
        if (!s.MessageOne) {
            main = kFirstMessageMainId;
            s.MessageOne = true;
        }
        const ServerNet::Dispatcher& d = s.dispatcher;
        if (d) {
            d(main, sendRequestData.wSubCmdID, std::move(sendRequestData.byData), sendRequestData.wSize, sendRequestData.idx);
        } else {
            DefaultDispatch(main, sendRequestData.wSubCmdID, std::move(sendRequestData.byData), sendRequestData.wSize,
                            sendRequestData.idx);
        }
    }
}

// =============================================================================================
// [last-error slot]

std::string ServerNet::ExceptionInfoCode() {
    std::lock_guard<std::mutex> lock(S().errMutex);
    return S().ExceptionInfoCode;
}

// The slot holds one code. Of several posted between two calls of OnException, only the last one
// reaches the log.
void ServerNet::PostException(const std::string& code) {
    std::lock_guard<std::mutex> lock(S().errMutex);
    S().ExceptionInfoCode = code;
}

void ServerNet::OnException() {
    std::string code;
    {
        std::lock_guard<std::mutex> lock(S().errMutex);
        // Swapping reads and empties the slot in one locked step, so a code posted right
        // afterwards stays for the next call. The log is written after the lock is released.
        code.swap(S().ExceptionInfoCode);
    }
    if (!code.empty()) engine::Log().Error("ServerNet: link exception " + code);
}

// =============================================================================================
// [filters and close event]

void ServerNet::PushMsgFilter(const std::string& name, MsgFilter callback) { S().filterFunc_Dict[name] = std::move(callback); }
void ServerNet::UninstallMsgFilter(const std::string& name) { S().filterFunc_Dict.erase(name); }
std::size_t ServerNet::FilterCount() { return S().filterFunc_Dict.size(); }

// Filters run in the order of their names, since the table is a sorted map. Installing a filter
// under an existing name replaces the old one.
void ServerNet::SendMsg2Filters(int m, int s, const std::vector<std::uint8_t>& data) {
    // A copy: a filter may install or remove filters while it runs.
    const auto filters = S().filterFunc_Dict;
    for (const auto& [name, f] : filters)
        if (f) f(m, s, data);
}

void ServerNet::SubscribeClose(CloseSubscriber subscriber) {
    std::lock_guard<std::mutex> lock(S().closeMutex);
    S().closeSubscribers.push_back(std::move(subscriber));
}

// Returns true when there was at least one subscriber, even if each of them reported that it was
// gone. Each subscriber gets the index and decides for itself whether it is meant.
bool ServerNet::RaiseClose(int index) {
    std::vector<CloseSubscriber> subs;
    {
        std::lock_guard<std::mutex> lock(S().closeMutex);
        // The list is copied so that the callbacks run without closeMutex; a callback that
        // subscribes would otherwise lock the same mutex twice.
        subs = S().closeSubscribers;
    }
    if (subs.empty()) return false;
    std::vector<std::size_t> gone;
    for (std::size_t i = 0; i < subs.size(); ++i)
        if (!subs[i](index)) gone.push_back(i);
    if (!gone.empty()) {
        // Drop the subscribers of loops that have ended (their count only grows by appending).
        std::lock_guard<std::mutex> lock(S().closeMutex);
        auto& live = S().closeSubscribers;
        // Going from the highest position down keeps the lower ones valid. With gone = {1, 3},
        // erasing 3 first leaves the entry at 1 where it was.
        for (auto it = gone.rbegin(); it != gone.rend(); ++it)
            if (*it < live.size()) live.erase(live.begin() + static_cast<std::ptrdiff_t>(*it));
    }
    return true;
}

// =============================================================================================
// [receive threads]

void ServerNet::LinkThreadStarted() {
    // Each start must be matched by exactly one LinkThreadEnded, or WaitForLinkThreads runs into
    // its time-out.
    std::lock_guard<std::mutex> lock(S().threadsMutex);
    ++S().liveThreads;
}

void ServerNet::LinkThreadEnded() {
    std::lock_guard<std::mutex> lock(S().threadsMutex);
    --S().liveThreads;
    S().threadsCv.notify_all();
}

int ServerNet::LiveLinkThreads() {
    std::lock_guard<std::mutex> lock(S().threadsMutex);
    return S().liveThreads;
}

bool ServerNet::WaitForLinkThreads(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(S().threadsMutex);
    // The condition is tested before the first wait, so the call returns true at once when no
    // thread is running. After a time-out the result is the condition's value at that moment.
    return S().threadsCv.wait_for(lock, timeout, [] { return S().liveThreads == 0; });
}

// The order matters: links are closed first, then their threads are awaited, and only then are the
// tables emptied. A thread that is still ending could otherwise put a command, a subscriber or an
// error code into a table that was already cleared.
void ServerNet::ResetForTests() {
    std::vector<std::shared_ptr<LinkSocket>> links;
    {
        std::lock_guard<std::mutex> lock(S().linkMutex);
        // The table is swapped out so that Close runs without linkMutex; an ending receive thread
        // needs that mutex in ReleaseSlot.
        links.swap(S().linkSocket);
    }
    for (auto& l : links)
        if (l) l->Close();
    links.clear();
    WaitForLinkThreads(std::chrono::seconds(10));
    {
        std::lock_guard<std::mutex> lock(S().closeMutex);
        S().closeSubscribers.clear();
    }
    {
        std::lock_guard<std::recursive_mutex> lock(S().obj);
        S().RequestDataList.clear();
        S().MessageOne = false;
        S().dispatcher = nullptr;
    }
    S().serverIPs.clear();
    S().filterFunc_Dict.clear();
    PostException("");
    SocketThread::SetNetStateResultCallback(nullptr);
}

// =============================================================================================
// [behaviour: timers, pause rule, dispatch]

bool ServerNet::SocketState(int idx) const {
    auto link = Link(idx);
    return link && link->IsConnected();
}

// Only raises the close event. The table is not touched here; closing the connection and clearing
// its slot is left to the subscriber for that index.
void ServerNet::Disconnect(int socketIdx) { RaiseClose(socketIdx); }

// Raises the event for each slot first, then takes over whatever connections remain and closes
// them outside the lock.
void ServerNet::DisconnectAll() {
    const std::size_t n = LinkTableSize();
    for (std::size_t i = 0; i < n; ++i) RaiseClose(static_cast<int>(i));
    std::vector<std::shared_ptr<LinkSocket>> links;
    {
        std::lock_guard<std::mutex> lock(S().linkMutex);
        // This leaves the table with size 0, so the links must again be opened in the order 0, 1,
        // 2 by the sends that follow.
        links.swap(S().linkSocket);
    }
    // Connections that never started a loop (a failed connect) have no subscriber: shut them too.
    for (auto& l : links)
        if (l) l->Close();
}

// The timers are atomic because the hook installed in Start resets them from the receive threads
// while Update adds to them.
void ServerNet::ResetTime() {
    timers_->plaza.store(0);
    timers_->game.store(0);
}

float ServerNet::plazaTimer() const { return timers_->plaza.load(); }
float ServerNet::gameTimer() const { return timers_->game.load(); }
void ServerNet::SetPlazaTimer(float v) { timers_->plaza.store(v); }
void ServerNet::SetGameTimer(float v) { timers_->game.store(v); }

void ServerNet::Awake() {
    GetEngine().DontDestroyOnLoad(GetSceneObject());
    // The newest behaviour wins, which is why the destructor and OnDestroy compare before they
    // clear the pointer.
    instance = this;
    {
        std::lock_guard<std::recursive_mutex> lock(S().obj);
        // Commands left over from before this behaviour are dropped. MessageOne is kept, so the
        // special first main id is not sent again.
        S().RequestDataList.clear();
    }
    // Gives the first resume a start time to measure from, even if no pause was recorded before
    // it.
    if (AppFramework::AppConst::UseApplicationPause) pauseTime = GetEngine().GetClock().WallNow();
}

void ServerNet::Start() {
    // Sign of life: every packet head, keep-alive probes included, restarts its link's timer.
    // The receive threads reach only the timers, which outlive neither this behaviour's
    // owner-side reads nor the hook (a weak reference).
    std::weak_ptr<Timers> weak = timers_;
    // Heads on links other than 1 and 2 change nothing here, and neither does a call that reports
    // isOK as false.
    SocketThread::SetNetStateResultCallback([weak](bool isOK, int IDX) {
        auto t = weak.lock();
        if (!t || !isOK) return;
        if (IDX == 2) t->game.store(0);
        if (IDX == 1) t->plaza.store(0);
    });
}

// The native callback runs before the script method, so the script sees whatever state the
// callback has left.
void ServerNet::ReportOffline(const char* function) {
    if (OnNetStateChecked) OnNetStateChecked(false);
    AppFramework::ScriptDispatch::CallMethod("GameManager", function);
}

void ServerNet::Update() {
    if (AppFramework::AppConst::UseSocketTimeoutDetect) {
        const auto dt = static_cast<float>(GetEngine().GetTime().DeltaTime());
        timers_->plaza.fetch_add(dt);
        // The game timer counts only while link 2 is connected and is held at zero otherwise, so
        // time spent without a game link never adds up to a silence.
        if (SocketState(2))
            timers_->game.fetch_add(dt);
        else
            timers_->game.store(0);
        // Two causes lead to the same report: 30 seconds without a packet head on a connected hall
        // link, or state left false by OnApplicationPause. Setting state to true makes the second
        // cause report only once.
        if ((plazaTimer() >= kSilenceLimit && SocketState(1)) || !state) {
            state = true;
            ReportOffline("offlineHall");
        }
        if ((gameTimer() >= kSilenceLimit && SocketState(2)) || !state) ReportOffline("offlineGame");
    }
    // The drain comes before OnException, so an error code posted during it is logged in the same
    // frame. Both run even when the silence watch is switched off.
    SendRequestMessage();
    OnException();
}

// On pause the time is noted; on resume the gap decides. After 12 seconds nothing happens; after
// 45 seconds the links are looked at and one of them is reported.
void ServerNet::OnApplicationPause(bool paused) {
    if (!AppFramework::AppConst::UseApplicationPause) return;
    const auto now = GetEngine().GetClock().WallNow();
    state = true;
    if (paused) {
        pauseTime = now;
        return;
    }
    if (std::chrono::duration<double>(now - pauseTime).count() <= kPauseLimit) return;
    // With only the hall connected offlineHall is reported, and with the game link connected only
    // offlineGame, whatever the hall's state. With neither connected state stays false, and the
    // next Update that runs the silence watch reports offlineHall.
    state = false;
    const bool hall = SocketState(1);
    const bool game = SocketState(2);
    if (hall && !game) {
        state = true;
        ReportOffline("offlineHall");
    } else if (game) {
        state = true;
        ReportOffline("offlineGame");
    }
}

void ServerNet::OnDestroy() {
    DisconnectAll();
    if (instance == this) instance = nullptr;
}

}  // namespace net
