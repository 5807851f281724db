// The observer family of the game links: the notification kinds InfoType, the marker interface
// IObesever, the observer interface IGameMethod, the registry SubjectBase (one shared instance
// holding one observer) and BaseFramework, the do-nothing handler a game's own handler extends.
// The audio manager announces volume changes through SubjectBase::Notice(OnSetAudio, ...).
//
// Threads: main thread only.
#pragma once

#include <any>
#include <memory>
#include <stdexcept>

#include "engine/core/Component.h"

namespace net {

enum class InfoType {
    LoginInfo = 0,
    UserInfo = 1,
    SystemInfo = 2,
    ScenInfo = 3,
    GameInfo = 4,
    FrameInfo = 5,
    GameLogonSuccess = 6,
    GameLogonError = 7,
    GameLogonOver = 8,
    OnGameQuit = 9,
    OnUserEnter = 10,
    OnUserLeave = 11,
    OnUserStatus = 12,
    OnSitFailed = 13,
    OnSitSuccess = 14,
    OnUserScore = 15,
    OnSetAudio = 16,
};

// An observer of any kind. Only IGameMethod observers can be notified.
class IObesever {
public:
    virtual ~IObesever() = default;
};

class IGameMethod : public IObesever {
public:
    virtual void OnHandleGameInfo(const std::any& Date) = 0;
    virtual void OnHandleScenInfo(const std::any& Date) = 0;
    virtual void OnHandleFrameInfo(const std::any& Date) = 0;
    virtual void OnHandleSystemInfo(const std::any& Date) = 0;
    virtual void OnHandleUserInfo(const std::any& Date) = 0;
    virtual void OnGameLogonError() = 0;
    virtual void OnGameLogonSuccess() = 0;
    virtual void OnGameLogonOver() = 0;
    virtual void OnSitFailed() = 0;
    virtual void OnSitSuccess() = 0;
    virtual void OnUserStatus(const std::any& Data) = 0;
    virtual void OnUserLeave(const std::any& Data) = 0;
    virtual void OnUserEnter(const std::any& Data) = 0;
    virtual void OnUserScore(const std::any& Data) = 0;
    virtual void OnGameQuit() = 0;
    virtual void PlyerOver() = 0;
    virtual void OnSetAudio(float soundVolume, float musicVolume) = 0;
    virtual bool OnChangTable() = 0;
    virtual bool OnSendActiv() = 0;
    virtual void JiHeBtnOnClick() = 0;
};

// Raised when the registered observer is not an IGameMethod.
class InvalidCastError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SubjectBase {
public:
    // The shared registry, created on first use.
    static SubjectBase& instance();

    // The observer is not owned: its owner unregisters it before it goes away.
    void Register(IObesever* obj) { obsever = obj; }
    void UnRegister(IObesever*) { obsever = nullptr; }
    bool CheckGameObj() const { return obsever != nullptr; }
    // Calls the observer's operation for the kind; LoginInfo, OnGameQuit and OnSetAudio reach
    // nobody here. Without an observer nothing happens.
    void Notice(const std::any& e, InfoType infoType);
    // Only OnSetAudio, with the first two values; the third is not used.
    void Notice(InfoType infoType, float a, float b, float c);

    IObesever* obsever = nullptr;

private:
    IGameMethod& Observer() const;
};

// A behaviour implementing IGameMethod where every operation does nothing, except OnChangTable
// and OnSendActiv, which answer true.
class BaseFramework : public engine::Behaviour, public IGameMethod {
public:
    void OnHandleGameInfo(const std::any&) override {}
    void OnHandleScenInfo(const std::any&) override {}
    void OnHandleFrameInfo(const std::any&) override {}
    void OnHandleSystemInfo(const std::any&) override {}
    void OnHandleUserInfo(const std::any&) override {}
    void OnGameLogonSuccess() override {}
    void OnGameLogonError() override {}
    void OnGameLogonOver() override {}
    virtual void OnGameServerError(int errorCode, const std::string& errorText) {
        (void)errorCode;
        (void)errorText;
    }
    virtual void OnGameStart() {}
    void OnGameQuit() override {}
    void OnSitFailed() override {}
    void OnSitSuccess() override {}
    void OnUserStatus(const std::any&) override {}
    void OnUserLeave(const std::any&) override {}
    void OnUserEnter(const std::any&) override {}
    void OnUserScore(const std::any&) override {}
    void PlyerOver() override {}
    void OnSetAudio(float, float) override {}
    bool OnChangTable() override { return true; }
    bool OnSendActiv() override { return true; }
    void JiHeBtnOnClick() override {}
};

}  // namespace net
