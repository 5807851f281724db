// The platform records with their own constructors and writers. Each goes through its declared
// layout in the catalog, so the typed fields below never carry an offset of their own.
#include <algorithm>

#include "protocol/CMD_Game.h"
#include "protocol/CMD_Plaza.h"
#include "protocol/Catalog.h"
#include "protocol/GlobalDef.h"

namespace protocol {
namespace {
// Takes the name with its namespace, such as "GlobalDef.tagUserScore", and returns the catalog's
// own layout by reference; nothing is copied.
const net::StructLayout& Layout(std::string_view qualified) { return Catalog::Instance().Get(qualified); }

template <typename T>
T U(const net::Value& v, std::string_view name) {
    // The cast narrows without a check, so T must be as wide as the declared field: 300 read as
    // std::uint8_t would come out as 44.
    return static_cast<T>(v[name].AsUInt());
}
template <typename T>
T I(const net::Value& v, std::string_view name) {
    // The signed twin of U, for fields that can be negative.
    return static_cast<T>(v[name].AsInt());
}
}  // namespace

namespace GlobalDef {

// Decodes first, then delegates to the copy of what FromValue returns. If Decode throws on short
// input, no object comes into being.
tagUserScore::tagUserScore(std::span<const std::uint8_t> bytes)
    : tagUserScore(FromValue(Layout("GlobalDef.tagUserScore").Decode(bytes))) {}

// Looks fields up by name, so their order here is free, but the names must be spelled as in the
// layout.
tagUserScore tagUserScore::FromValue(const net::Value& v) {
    tagUserScore s;
    s.lScore = U<std::uint32_t>(v, "lScore");
    s.lGameGold = U<std::uint32_t>(v, "lGameGold");
    s.lInsureScore = U<std::uint32_t>(v, "lInsureScore");
    s.lWinCount = U<std::uint32_t>(v, "lWinCount");
    s.lLostCount = U<std::uint32_t>(v, "lLostCount");
    s.lDrawCount = U<std::uint32_t>(v, "lDrawCount");
    s.lFleeCount = U<std::uint32_t>(v, "lFleeCount");
    s.lExperience = U<std::uint32_t>(v, "lExperience");
    s.lPrizes = U<std::uint32_t>(v, "lPrizes");
    return s;
}

// Uses the names FromValue reads, so a value built here can be passed back to it. A new counter
// has to be added in both.
net::Value tagUserScore::ToValue() const {
    using net::Value;
    return Value::Record({{"lScore", Value::UInt(lScore)}, {"lGameGold", Value::UInt(lGameGold)},
                          {"lInsureScore", Value::UInt(lInsureScore)}, {"lWinCount", Value::UInt(lWinCount)},
                          {"lLostCount", Value::UInt(lLostCount)}, {"lDrawCount", Value::UInt(lDrawCount)},
                          {"lFleeCount", Value::UInt(lFleeCount)}, {"lExperience", Value::UInt(lExperience)},
                          {"lPrizes", Value::UInt(lPrizes)}});
}

tagUserInfoHead::tagUserInfoHead(std::span<const std::uint8_t> bytes) {
    // The whole record is decoded before the first member is assigned, so short input throws here
    // and not halfway through.
    const net::Value v = Layout("GlobalDef.tagUserInfoHead").Decode(bytes);
    wFaceID = U<std::uint16_t>(v, "wFaceID");
    dwUserID = U<std::uint32_t>(v, "dwUserID");
    dwGameID = U<std::uint32_t>(v, "dwGameID");
    dwGroupID = U<std::uint32_t>(v, "dwGroupID");
    dwUserRight = U<std::uint32_t>(v, "dwUserRight");
    lLoveliness = I<std::int32_t>(v, "lLoveliness");
    dwMasterRight = U<std::uint32_t>(v, "dwMasterRight");
    cbGender = U<std::uint8_t>(v, "cbGender");
    cbMemberOrder = U<std::uint8_t>(v, "cbMemberOrder");
    dwMemberOverDate = U<std::uint32_t>(v, "dwMemberOverDate");
    cbMasterOrder = U<std::uint8_t>(v, "cbMasterOrder");
    wTableID = U<std::uint16_t>(v, "wTableID");
    wChairID = U<std::uint16_t>(v, "wChairID");
    cbUserStatus = U<std::uint8_t>(v, "cbUserStatus");
    cbMatchStep = U<std::uint8_t>(v, "cbMatchStep");
    cbMatchPlayNum = U<std::uint8_t>(v, "cbMatchPlayNum");
    cbMatchOut = U<std::uint8_t>(v, "cbMatchOut");
    // The nested record is already a value at this point, so it is converted without touching the
    // bytes again.
    UserScoreInfo = tagUserScore::FromValue(v["UserScoreInfo"]);
    dwCustomFaceVer = U<std::uint32_t>(v, "dwCustomFaceVer");
    const net::Value::Items& times = v["dwPropResidualTime"].GetItems();
    dwPropResidualTime[0] = 0;
    // Both limits are needed: the first keeps the read inside times, the second keeps i + 1 at 10
    // or less, the last index of the array. Thus times[0] goes to element 1 and times[9] to
    // element 10.
    for (std::size_t i = 0; i < times.size() && i < PROPERTY_COUNT; ++i)
        dwPropResidualTime[i + 1] = static_cast<std::uint32_t>(times[i].AsUInt());
}

net::Value tagUserInfoHead::ToValue() const {
    using net::Value;
    Value::Items times;
    // Starts at 1 to drop the filler element, which turns eleven elements into ten items and
    // undoes the shift made by the constructor.
    for (std::size_t i = 1; i < dwPropResidualTime.size(); ++i) times.push_back(Value::UInt(dwPropResidualTime[i]));
    return Value::Record({
        {"wFaceID", Value::UInt(wFaceID)}, {"dwUserID", Value::UInt(dwUserID)}, {"dwGameID", Value::UInt(dwGameID)},
        {"dwGroupID", Value::UInt(dwGroupID)}, {"dwUserRight", Value::UInt(dwUserRight)},
        {"lLoveliness", Value::Int(lLoveliness)}, {"dwMasterRight", Value::UInt(dwMasterRight)},
        {"cbGender", Value::UInt(cbGender)}, {"cbMemberOrder", Value::UInt(cbMemberOrder)},
        {"dwMemberOverDate", Value::UInt(dwMemberOverDate)}, {"cbMasterOrder", Value::UInt(cbMasterOrder)},
        {"wTableID", Value::UInt(wTableID)}, {"wChairID", Value::UInt(wChairID)},
        {"cbUserStatus", Value::UInt(cbUserStatus)}, {"cbMatchStep", Value::UInt(cbMatchStep)},
        {"cbMatchPlayNum", Value::UInt(cbMatchPlayNum)}, {"cbMatchOut", Value::UInt(cbMatchOut)},
        {"UserScoreInfo", UserScoreInfo.ToValue()}, {"dwCustomFaceVer", Value::UInt(dwCustomFaceVer)},
        {"dwPropResidualTime", Value::Array(std::move(times))}});
}

}  // namespace GlobalDef

namespace CMD_Game {

// Combines two plain fields with the shared score record, which goes through the same FromValue as
// the one in tagUserInfoHead.
CMD_GR_UserScore::CMD_GR_UserScore(std::span<const std::uint8_t> bytes) {
    const net::Value v = Layout("CMD_Game.CMD_GR_UserScore").Decode(bytes);
    // Read with U, while tagUserInfoHead reads its field of the same name with I.
    lLoveliness = U<std::uint32_t>(v, "lLoveliness");
    dwUserID = U<std::uint32_t>(v, "dwUserID");
    UserScoreInfo = GlobalDef::tagUserScore::FromValue(v["UserScoreInfo"]);
}

// Carries table, chair and status without scores; the id says which user they belong to.
CMD_GR_UserStatus::CMD_GR_UserStatus(std::span<const std::uint8_t> bytes) {
    const net::Value v = Layout("CMD_Game.CMD_GR_UserStatus").Decode(bytes);
    dwUserID = U<std::uint32_t>(v, "dwUserID");
    wTableID = U<std::uint16_t>(v, "wTableID");
    wChairID = U<std::uint16_t>(v, "wChairID");
    cbUserStatus = U<std::uint8_t>(v, "cbUserStatus");
}

// Builds a record from the current members on each call and lets the layout encode it, so members
// changed between two calls show up in the second result.
std::vector<std::uint8_t> CMD_GR_LogonByUserID::GetBytes() const {
    using net::Value;
    // The keys must match the layout letter by letter: it is szPassWord here but szPassword in
    // CMD_3D_CS_Login.
    return Layout("CMD_Game.CMD_GR_LogonByUserID")
        .Encode(Value::Record({{"dwPlazaVersion", Value::UInt(dwPlazaVersion)},
                               {"dwProcessVersion", Value::UInt(dwProcessVersion)},
                               {"dwUserID", Value::UInt(dwUserID)},
                               {"szPassWord", Value::Text(szPassWord)},
                               {"szComputerID", Value::Text(szComputerID)}}));
}

}  // namespace CMD_Game

namespace CMD_Plaza {

// The argument is ignored, so a null pointer does no harm and the members keep their default
// values until they are set.
CMD_3D_CS_Login::CMD_3D_CS_Login(const void* /*obj*/) {}

// Members still at their defaults are encoded as they are; nothing here checks that an account or
// password was given.
std::vector<std::uint8_t> CMD_3D_CS_Login::GetBytes() const {
    using net::Value;
    return Layout("CMD_Plaza.CMD_3D_CS_Login")
        .Encode(Value::Record({{"byPlatform_Id", Value::UInt(byPlatform_Id)},
                               {"byChannel_Id", Value::UInt(byChannel_Id)},
                               {"szAccount", Value::Text(szAccount)},
                               {"szPassword", Value::Text(szPassword)},
                               {"szMachineNo", Value::Text(szMachineNo)}}));
}

}  // namespace CMD_Plaza
}  // namespace protocol
