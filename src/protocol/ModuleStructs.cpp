// The embedded game module's message layouts (NetWorkTypes_cl, all packing natural) declared as
// data, with their constant table. The module's texts are UTF-16LE (the conversions of
// CommonType decode them so); its raw payload buffers are byte fields.
#include "protocol/Catalog.h"
#include "protocol/NetWorkTypes_cl.h"

namespace protocol::detail {

using namespace net::fields;
using net::Packing;

// Adds one namespace with its constants and layouts. Under natural packing a field starts at a
// multiple of its own alignment, so gaps depend on field order and must match the module's
// structures.
void DeclareModule(Catalog& c) {
    ProtoNamespace& ns = c.AddNamespace("NetWorkTypes_cl");
    using namespace NetWorkTypes_cl;
    // The macro lists bring their own commas; the hand-written ConstEntry needs one.
    ns.constants = ConstTable({
        QB_NETWORKTYPES_CL_CONSTANTS(QB_PROTO_ENTRY)
        ConstEntry("g_PropTypeList", ConstArray(g_PropTypeList)),
        QB_PROTO_ENUM_TABLE(LogonRespond_en, QB_ENUM_LogonRespond_en)
        QB_PROTO_ENUM_TABLE(RoomRespond_en, QB_ENUM_RoomRespond_en)
    });
    auto& L = ns.layouts;
    constexpr auto N = Packing::Natural;

    L.Add("NetWorkBytesHeader_st", N, {u16("mainMessageTypeId"), u16("subMessageTypeId"), u16("dataSize")});
    L.Add("frameMessageTypeId", N, {u16("mainMessageTypeId"), u16("subMessageTypeId"), u16("dataSize")});
    // dataSize follows the full buffer at offset 2048, however little of it is used.
    L.Add("NetWorkDllMessage_st", N, {bytes("dataBytes", C_IN_OUT_BUFFER_SIZE), i32("dataSize")});
    // wFaceID takes bytes 0 and 1, then two bytes of padding put dwCustomFaceVer at 4. GlobalDef's
    // packed tagUserInfoHead has other fields and no gaps, so the two are not interchangeable.
    // dwPropResidualTime has exactly ten elements here, without a leading zero element.
    L.Add("UserData_st", N, {
        u16("wFaceID"), i32("dwCustomFaceVer"), i32("dwUserID"), i32("dwGroupID"), i32("dwGameID"),
        i32("dwUserRight"), i32("lLoveliness"), i32("dwMasterRight"),
        text16("szAccounts", NAME_LEN), i16("szAccountsSize"), text16("szName", NAME_LEN), i16("szNameSize"),
        text16("szGroupName", GROUP_LEN), i16("szGroupNameSize"), text16("szUnderWrite", UNDER_WRITE_LEN),
        i16("szUnderWriteSize"), u8("cbGender"), u8("cbMemberOrder"), i32("dwMemberOverDate"), u8("cbMasterOrder"),
        i32("lInsureScore"), i32("lGameGold"), i32("lPrizes"), i32("lScore"), i32("lWinCount"), i32("lLostCount"),
        i32("lDrawCount"), i32("lFleeCount"), i32("lExperience"), u16("wTableID"), u16("wChairID"),
        u8("cbUserStatus"), u8("cbWinCount"), u8("cbRelifeCount"), u8("cbCompanion"),
        i32("dwPropResidualTime").Array(PROPERTY_COUNT)});
    L.Add("UserChatMessage_st", N, {record("userData", "UserData_st"), text16("byChatMessage", C_MAX_CHAR), u32("crColor")});
    L.Add("SystemMessage_st", N, {u16("wMessageType"), text16("byContent", C_MAX_CHAR), u16("wMessageLength")});
    L.Add("BugleMessage_st", N, {
        u8("bBigBugle"), text16("bySendUserName", C_MAX_CHAR), text16("byContent", C_MAX_CHAR), u16("wMessageLength")});
    // The flag and 1024 buffer bytes end at 1025, so one padding byte puts wDataSize at 1026.
    L.Add("LookonChanged_st", N, {u8("bLookonUser"), bytes("byBuffer", C_MAX_CHAR), u16("wDataSize")});
    // UserLeave_st, UserScore_st and UserStatus_st share this layout.
    for (const char* name : {"UserEnter_st", "UserLeave_st", "UserScore_st", "UserStatus_st"})
        L.Add(name, N, {record("userData", "UserData_st"), u16("wChairID"), u8("bLookonUser")});
    L.Add("Presend_st", N, {i32("lPresendCount"), text16("byTipMessage", C_MAX_CHAR)});
    // Two flags plus 1024 bytes end at 1026, already even, so wDataSize follows without a gap.
    L.Add("SceneMessage_st", N, {u8("cbGameStatus"), u8("bLookonOther"), bytes("byData", C_MAX_CHAR), u16("wDataSize")});
    L.Add("SoundMessage_st", N, {u8("gameSound"), u8("backSound")});
}

}  // namespace protocol::detail
