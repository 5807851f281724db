// BaseServer: the per-game adapter over the game link (index 2): typed sends a game overrides,
// and the registration of the game's observer with SubjectBase. Main thread only.
#pragma once

#include <any>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "net/Package.h"

namespace net {

class IObesever;

class BaseServer : public engine::Behaviour {
public:
    static constexpr std::uint16_t MDM_GR_USER = 2;
    static constexpr std::uint16_t SUB_GR_USER_SIT_AUTO = 7;
    static constexpr std::uint16_t MDM_GF_FRAME = 101;
    static constexpr std::uint16_t SUB_GF_INFO = 1;

    BaseServer() = default;
    // Makes `obj` the observer of the shared SubjectBase and tells the root behaviour that the
    // game scene has finished starting (GameManager.GameScenIntEnd).
    explicit BaseServer(IObesever* obj);

    // The shared adapter (idx 2), created on first use; it belongs to no scene object.
    static BaseServer& instance();
    static IObesever* _object;

    void UnRegister();
    virtual void Logon() {}
    virtual void SitAuto();
    virtual void ClitReady();
    virtual void SendUserReady() {}
    virtual void SendQuit() {}
    virtual void SendGameData(const SendStructData& data) { (void)data; }
    virtual void SendGameData(std::uint16_t Cmd, const std::any& Data, int iStartIndex, int iLen) {
        (void)Cmd, (void)Data, (void)iStartIndex, (void)iLen;
    }

    // Empty for an empty text; otherwise the MD5 of its UTF-8 bytes, 32 upper-case hex digits.
    static std::string GetMd5String(const std::string& str);

    int idx = 2;
};

}  // namespace net
