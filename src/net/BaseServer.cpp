// BaseServer: the adapter's default sends and its observer registration.
#include "net/BaseServer.h"

#include <cctype>

#include "engine/fs/Md5.h"
#include "net/ServerNet.h"
#include "net/SubjectBase.h"
#include "shell/GameManager.h"

namespace net {

// Sends two default requests over the link selected by idx, and connects a game's observer to the
// shared SubjectBase. Constructing with an observer registers it before the root behaviour is
// told; instance() uses the default constructor, so it registers nothing.
IObesever* BaseServer::_object = nullptr;

BaseServer::BaseServer(IObesever* obj) {
    _object = obj;
    SubjectBase::instance().Register(obj);
    if (auto* root = AppFramework::Manager::GameManager::instance()) root->GameScenIntEnd();
}

BaseServer& BaseServer::instance() {
    // Never deleted, so the reference stays valid even during static destruction at exit.
    static BaseServer* s = new BaseServer();
    return *s;
}

void BaseServer::UnRegister() { SubjectBase::instance().UnRegister(nullptr); }

void BaseServer::SitAuto() { ServerNet::SendMessg(MDM_GR_USER, SUB_GR_USER_SIT_AUTO, {}, idx); }

void BaseServer::ClitReady() {
    const std::vector<std::uint8_t> info(1, 0);  // CMD_GF_Info: bAllowLookon = 0
    ServerNet::SendMessg(MDM_GF_FRAME, SUB_GF_INFO, info, idx);
}

std::string BaseServer::GetMd5String(const std::string& str) {
    if (str.empty()) return {};
    std::string hex = engine::fs::Md5Hex(str);
    // toupper is undefined for negative values other than EOF, hence the unsigned char cast.
    for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return hex;
}

}  // namespace net
