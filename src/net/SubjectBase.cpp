// SubjectBase: the one observer and the kind -> operation table of Notice.
#include "net/SubjectBase.h"

namespace net {

// Delivers notifications to the single registered observer by turning each kind into one call on
// its IGameMethod interface. Both Notice overloads check for a missing observer first and then go
// through Observer(), which does the cast. Event kinds travel through the std::any overload, while
// OnSetAudio travels only through the float one.
SubjectBase& SubjectBase::instance() {
    static SubjectBase s;
    return s;
}

// The cast is made anew on each delivery, so an observer of another type is noticed at its first
// notification, not at registration. A null observer would throw here too, hence the callers'
// earlier check.
IGameMethod& SubjectBase::Observer() const {
    auto* m = dynamic_cast<IGameMethod*>(obsever);
    if (m == nullptr) throw InvalidCastError("SubjectBase.Notice: the observer does not implement IGameMethod");
    return *m;
}

void SubjectBase::Notice(const std::any& e, InfoType infoType) {
    if (obsever == nullptr) return;
    // These kinds return before the cast, so they cannot throw even when the observer is not an
    // IGameMethod.
    switch (infoType) {
        case InfoType::LoginInfo:
        case InfoType::OnGameQuit:
        case InfoType::OnSetAudio: return;
        default: break;
    }
    IGameMethod& o = Observer();
    switch (infoType) {
        case InfoType::UserInfo: o.OnHandleUserInfo(e); break;
        case InfoType::SystemInfo: o.OnHandleSystemInfo(e); break;
        case InfoType::ScenInfo: o.OnHandleScenInfo(e); break;
        case InfoType::GameInfo: o.OnHandleGameInfo(e); break;
        case InfoType::FrameInfo: o.OnHandleFrameInfo(e); break;
        case InfoType::GameLogonSuccess: o.OnGameLogonSuccess(); break;
        case InfoType::GameLogonError: o.OnGameLogonError(); break;
        case InfoType::GameLogonOver: o.OnGameLogonOver(); break;
        case InfoType::OnUserEnter: o.OnUserEnter(e); break;
        case InfoType::OnUserLeave: o.OnUserLeave(e); break;
        case InfoType::OnUserStatus: o.OnUserStatus(e); break;
        case InfoType::OnSitFailed: o.OnSitFailed(); break;
        case InfoType::OnSitSuccess: o.OnSitSuccess(); break;
        case InfoType::OnUserScore: o.OnUserScore(e); break;
        default: break;
    }
}

void SubjectBase::Notice(InfoType infoType, float a, float b, float) {
    if (infoType != InfoType::OnSetAudio || obsever == nullptr) return;
    Observer().OnSetAudio(a, b);
}

}  // namespace net
