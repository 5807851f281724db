// ServerNet: the link manager. Owns the client's game-server links by index (1 the hall, 2 the
// game server), connects lazily on the first send to an index, queues the commands the receive
// threads deliver and hands them to the scripts ("Network.OnSocket") once per frame, watches
// the hall and game links for silence ("GameManager.offlineHall" / "offlineGame"), applies the
// pause rule, and keeps the last-error slot ExceptionInfoCode ("_95001".."_95007").
// See docs/game-server-link.md.
//
// Index (sections of ServerNet.cpp): [shared state] [link table and sends] [request queue]
// [filters and close event] [behaviour: timers, pause rule, dispatch].
//
// Threads: the static entry points may be called from any thread (in practice the main thread);
// the receive threads call RequestMessageThread, ReleaseSlot, PostException and the close-event
// subscription. One lock guards the link table (never held across a connect); the request
// queue's lock `obj` is held across one whole drain, script calls included. The behaviour's
// members, the filters and the address table are main-thread only.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Component.h"

namespace net {

class LinkSocket;

// One received command on its way from a receive thread to the scripts.
struct RequestData {
    std::uint16_t wMainCmdID = 0;
    std::uint16_t wSubCmdID = 0;
    std::vector<std::uint8_t> byData;  // deciphered and inflated
    std::uint16_t wSize = 0;
    int idx = 0;
};

using MsgFilter = std::function<void(int m, int s, const std::vector<std::uint8_t>& data)>;
using NetCheckCallback = std::function<void(bool chkState)>;
using DeLinkSocketThreadClose = std::function<void(int index)>;

class ServerNet : public engine::Behaviour {
public:
    // Silence limit of the hall and game links, and the pause gap of the resume rule (seconds).
    static constexpr float kSilenceLimit = 30.0f;
    static constexpr double kPauseLimit = 30.0;
    // The main command id the very first dispatched command carries.
    static constexpr std::uint16_t kFirstMessageMainId = 10001;

    ServerNet();
    ~ServerNet() override;

    // ---- shared state
    static ServerNet* instance;  // the behaviour created last; main thread

    // ---- link table and sends
    // Sends one command on link idx, connecting first when the slot holds no connected link.
    // The table grows by one slot per call; an index beyond that raises std::out_of_range
    // before anything is sent. Returns what the connection's Send returned.
    static bool SendMessg(std::uint16_t wMainCmdID, std::uint16_t wSubCmdID, std::span<const std::uint8_t> sendDataBytes,
                          int idx, int iStartIndex = 0, int iLen = 0);
    static void SetServerIp(const std::string& ip, int prot, int idx);
    // [host, port in decimal] of link idx, when recorded.
    static std::optional<std::array<std::string, 2>> ServerIPs(int idx);
    static std::size_t LinkTableSize();
    static std::shared_ptr<LinkSocket> Link(int idx);
    // Clears slot idx only while it still holds `which` (an old loop's close must not remove
    // the live connection).
    static void ReleaseSlot(int idx, const LinkSocket* which);

    // ---- request queue
    static void RequestMessageThread(std::uint16_t wMainCmdID, std::uint16_t wSubCmdID, std::vector<std::uint8_t> byData,
                                     std::uint16_t wSize, int idx);
    static std::size_t PendingRequests();
    static bool MessageOne();
    // How a drained command reaches the scripts. The default calls "Network", "OnSocket" through
    // Util.CallMethod with (main id, sub id, a ByteBuffer over the payload, size, index).
    using Dispatcher = std::function<void(std::uint16_t main, std::uint16_t sub, std::vector<std::uint8_t>&& data,
                                          std::uint16_t size, int idx)>;
    static void SetDispatcher(Dispatcher dispatcher);

    // ---- last-error slot
    static std::string ExceptionInfoCode();
    static void PostException(const std::string& code);  // any thread; replaces the slot

    // ---- filters and close event
    static void PushMsgFilter(const std::string& name, MsgFilter callback);
    static void UninstallMsgFilter(const std::string& name);
    static void SendMsg2Filters(int m, int s, const std::vector<std::uint8_t>& data);
    static std::size_t FilterCount();
    // A subscriber returns false once it is gone; it is then dropped. Raising calls every live
    // subscriber with the index, outside the event's lock.
    using CloseSubscriber = std::function<bool(int index)>;
    static void SubscribeClose(CloseSubscriber subscriber);
    static bool RaiseClose(int index);  // false when nobody subscribed

    // ---- receive threads (for orderly shutdown and tests)
    static void LinkThreadStarted();
    static void LinkThreadEnded();
    static int LiveLinkThreads();
    // Waits until every receive thread has ended; false on time-out.
    static bool WaitForLinkThreads(std::chrono::milliseconds timeout);

    // Closes every link, waits for the receive threads, and empties every shared table (tests).
    static void ResetForTests();

    // ---- per object (main thread)
    bool SocketState(int idx) const;
    void Disconnect(int socketIdx);
    void DisconnectAll();
    void ResetTime();
    // Drains the request queue into the scripts, holding the queue's lock throughout.
    void SendRequestMessage();
    // Hands a non-empty last-error slot to the log and empties it.
    void OnException();

    float plazaTimer() const;
    float gameTimer() const;
    void SetPlazaTimer(float v);
    void SetGameTimer(float v);

    NetCheckCallback OnNetStateChecked;
    engine::Clock::WallTime pauseTime{};
    bool state = true;
    RequestData sendRequestData;

    // ---- engine events
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;

private:
    struct Timers {
        std::atomic<float> plaza{0};
        std::atomic<float> game{0};
    };
    void ReportOffline(const char* function);
    std::shared_ptr<Timers> timers_ = std::make_shared<Timers>();
};

}  // namespace net
