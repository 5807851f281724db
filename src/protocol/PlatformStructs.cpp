// The platform's command structures (gateway, hall server, game-server frame) declared as data,
// with the constant tables of GlobalDef, CMD_Gateway, CMD_Plaza and CMD_Game. Offsets and sizes
// follow from these lines and the packing; nothing here counts bytes.
//
// Text fields: text16 = UTF-16LE written by the client itself (the login structures);
// text = a byte field whose encoding the scripts choose; text8 = 8-bit UTF-8 text.
#include "protocol/CMD_Game.h"
#include "protocol/CMD_Gateway.h"
#include "protocol/CMD_Plaza.h"
#include "protocol/Catalog.h"
#include "protocol/GlobalDef.h"

namespace protocol::detail {

using namespace net::fields;
using net::Packing;

// Fills the catalog with four namespaces in turn. Each block adds its namespace, stores the
// constant table that PushConstants later publishes under Wire.const, and adds layouts whose field
// order is the order on the wire. GlobalDef goes first because CMD_Game borrows its tagUserScore.
// Field names double as the Lua table keys of Wire.encode and Wire.decode, so renaming one breaks
// the scripts that use it, and reordering fields changes the bytes exchanged with the servers.
void DeclarePlatform(Catalog& c) {
    // ---- GlobalDef ----------------------------------------------------------------------------
    {
        ProtoNamespace& ns = c.AddNamespace("GlobalDef");
        using namespace GlobalDef;
        // QB_PROTO_ENTRY uses each name twice, once as a string and once as the C++ constant, so
        // the using-directive above must be in force here. Its block scope keeps the constants of
        // one namespace from clashing with those of the next.
        ns.constants = ConstTable({QB_GLOBALDEF_CONSTANTS(QB_PROTO_ENTRY)});
        auto& L = ns.layouts;

        L.Add("tagUserScore", Packing::One, {
            u32("lScore"), u32("lGameGold"), u32("lInsureScore"), u32("lWinCount"), u32("lLostCount"),
            u32("lDrawCount"), u32("lFleeCount"), u32("lExperience"), u32("lPrizes")});
        // Packing::One matters here: the fields before UserScoreInfo add up to 41 bytes, so the
        // 36-byte record starts at an odd offset, dwCustomFaceVer follows at 77 and the property
        // array at 81. Aligned packing would move them all.
        L.Add("tagUserInfoHead", Packing::One, {
            u16("wFaceID"), u32("dwUserID"), u32("dwGameID"), u32("dwGroupID"), u32("dwUserRight"),
            i32("lLoveliness"), u32("dwMasterRight"), u8("cbGender"), u8("cbMemberOrder"),
            u32("dwMemberOverDate"), u8("cbMasterOrder"), u16("wTableID"), u16("wChairID"),
            u8("cbUserStatus"), u8("cbMatchStep"), u8("cbMatchPlayNum"), u8("cbMatchOut"),
            record("UserScoreInfo", "tagUserScore"), u32("dwCustomFaceVer"),
            u32("dwPropResidualTime").Array(PROPERTY_COUNT)});
        L.Add("tagDataDescribe", Packing::One, {u16("wDataSize"), u16("wDataDescribe")});
    }
    // Taken by reference for CMD_GR_UserScore below, which lies in another namespace. It is held
    // while three more namespaces are added, so AddNamespace must leave existing layouts where
    // they are.
    const net::StructLayout& tagUserScore = c.Namespace("GlobalDef").layouts.Get("tagUserScore");

    // ---- CMD_Gateway --------------------------------------------------------------------------
    {
        ProtoNamespace& ns = c.AddNamespace("CMD_Gateway");
        using namespace CMD_Gateway;
        ns.constants = ConstTable({QB_CMD_GATEWAY_CONSTANTS(QB_PROTO_ENTRY)});
        ns.layouts.Add("CMD_SC_LoginServerInfo", Packing::One, {u32("dwIp"), u16("wListenPort"), u16("wLoginServerName")});
    }

    // ---- CMD_Plaza ----------------------------------------------------------------------------
    {
        ProtoNamespace& ns = c.AddNamespace("CMD_Plaza");
        using namespace CMD_Plaza;
        ns.constants = ConstTable({QB_CMD_PLAZA_CONSTANTS(QB_PROTO_ENTRY)});
        auto& L = ns.layouts;

        L.Add("CMD_3D_CS_Version", Packing::One, {u8("byPlatform_Id"), u8("byChannel_Id"), u16("wMainVersionNo"), u16("wSubVersionNo")});
        L.Add("CMD_3D_SC_Version", Packing::One, {u8("bUpdate"), u8("bOnline"), u16("wUpdateAddress")});
        L.Add("CMD_3D_CS_Code", Packing::One, {text("szPhoneNum", 11)});
        L.Add("CMD_3D_SC_Code", Packing::One, {u32("dwCode")});
        L.Add("CMD_3D_CS_Register", Packing::One, {
            u8("byPlatform_Id"), u8("byChannel_Id"), u32("dwCode"), text("szPhoneNum", 11),
            text("szPassword", 33), text("szMachineNo", 50)});
        // The text16 widths are in bytes, two per UTF-16 unit: 66 and 100 hold the 33 and 50 units
        // that CMD_3D_CS_Register gives the same two fields as plain bytes.
        L.Add("CMD_3D_CS_Login", Packing::One, {
            u8("byPlatform_Id"), u8("byChannel_Id"), text16("szAccount", 64), text16("szPassword", 66),
            text16("szMachineNo", 100)});
        L.Add("CMD_3D_SC_System_Info", Packing::One, {u16("wWebServerAddress"), u16("wHeaderDir"), u16("wHeaderUpLoadPage")});
        // wServerName is a 16-bit number and sServerName the 32-byte text after it; the names
        // differ by one letter, and a script must use the exact one.
        L.Add("CMD_3D_SC_GameRoom", Packing::One, {
            u8("byFloorID"), u16("wGameID"), u16("wRoomID"), u32("dwServerAddr"), u16("wServerPort"),
            i32("iLessGold"), u32("dwOnLineCount"), u16("wServerName"), text8("sServerName", 32)});
        L.Add("CMD_3D_SC_LoginSuccess", Packing::One, {
            u32("dwUser_Id"), u8("byGender"), u8("bCustomHeader"), u16("wAccount"), u16("wNickName"),
            u16("wPassword"), u16("wHeaderExtensionName")});
        L.Add("CMD_3D_CS_GoldToPrize", Packing::One, {u32("dwGold")});
        L.Add("CMD_3D_CS_PresentGold", Packing::One, {u32("dwGold"), text("szOtherNickaName", 32), text("szPassword", 33)});
        L.Add("CMD_3D_SC_SelectGoods", Packing::One, {u32("dwGoods_Id"), u32("dwTicket"), u8("byGoodsType"), i32("iRelationAmount")});
        L.Add("CMD_3D_CS_ExchangeGoods_Normal", Packing::One, {
            u32("dwGoods_Id"), u32("dwAmount"), text("szPassword", 33), text("szUserName", 32),
            text("szPhoneNum", 11), text("szAddress", 100), text("szZIPCode", 6)});
        // Not a prefix of the _Normal variant: both start with the same 41 bytes, but szPhoneNum
        // follows at once here, while there szUserName comes first and pushes it to offset 73.
        L.Add("CMD_3D_CS_ExchangeGoods_RechargeCard", Packing::One, {
            u32("dwGoods_Id"), u32("dwAmount"), text("szPassword", 33), text("szPhoneNum", 11)});
        L.Add("CMD_3D_CS_ChangePassword", Packing::One, {text("szOldPassword", 33), text("szNewPassword", 33)});
        L.Add("CMD_3D_CS_ChangeNickName", Packing::One, {text("szNewNickName", 32), u8("byNewSex")});
        L.Add("CMD_3D_CS_ChangeAccount", Packing::One, {text("szNewPhoneNum", 11), u32("dwCode")});
        L.Add("SYSTEMTIME", Packing::One, {
            u16("wYear"), u16("wMonth"), u16("wDayOfWeek"), u16("wDay"), u16("wHour"), u16("wMinute"),
            u16("wSecond"), u16("wMilliseconds")});
        // The fields before startTime take 20 bytes and each SYSTEMTIME takes 16, so stopTime
        // starts at 36 and bUse at 52.
        L.Add("DB_3D_SC_User_Prop", Packing::One, {
            u32("dwUser_Id"), u32("dwProp_Id"), u8("byPropType"), u8("byHighLow"), u8("bySex"),
            u8("byExpireType"), u32("dwAmount"), u32("dwRemainTime"), record("startTime", "SYSTEMTIME"),
            record("stopTime", "SYSTEMTIME"), u8("bUse")});
        L.Add("CMD_3D_SC_UserNewHand", Packing::One, {u32("dwNewHand_Id"), boolean("bFinish")});
        L.Add("CMD_3D_CS_UserNewHand_Finish", Packing::Natural, {u32("dwNewHand_Id")});
    }

    // ---- CMD_Game -----------------------------------------------------------------------------
    {
        ProtoNamespace& ns = c.AddNamespace("CMD_Game");
        using namespace CMD_Game;
        // No commas stand between the lists because every macro entry ends with its own. Each
        // enumeration becomes a single entry holding a nested table, so a script reads its values
        // as Wire.const.CMD_Game.ActionSign.NAME.
        ns.constants = ConstTable({
            QB_CMD_GAME_CONSTANTS(QB_PROTO_ENTRY)
            QB_PROTO_ENUM_TABLE(ActionSign, QB_ENUM_ActionSign)
            QB_PROTO_ENUM_TABLE(NewHand_Id, QB_ENUM_NewHand_Id)
            QB_PROTO_ENUM_TABLE(UserStatue_en, QB_ENUM_UserStatue_en)
        });
        auto& L = ns.layouts;

        // The lengths are counted in characters, hence the factor 2 for UTF-16 bytes. The padding
        // at the end belongs to the structure's size but has no name, so scripts can neither set
        // it nor see it in Wire.fields.
        L.Add("CMD_GR_LogonByUserID", Packing::One, {
            u32("dwPlazaVersion"), u32("dwProcessVersion"), u32("dwUserID"),
            text16("szPassWord", 2 * GlobalDef::PASS_LEN), text16("szComputerID", 2 * GlobalDef::COMPUTER_ID_LEN),
            pad(2)});
        L.Add("CMD_GR_LogonSuccess", Packing::Four, {u32("dwUserID"), i32("lConsecration")});
        L.Add("CMD_GR_LogonError", Packing::Natural, {u32("lErrorCode"), text("szErrorDescribe", 128)});
        L.Add("CMD_GR_UserStatus", Packing::Natural, {u32("dwUserID"), u16("wTableID"), u16("wChairID"), u8("cbUserStatus")});
        L.Add("CMD_GR_UserScore", Packing::One, {u32("lLoveliness"), u32("dwUserID"), record("UserScoreInfo", tagUserScore)});
        L.Add("CMD_GR_SitFailed", Packing::Natural, {u8("cbBuyScoreTip"), text("szFailedDescribe", 256)});
        // Natural alignment leaves gaps here: the three leading u16 end at 6 but dwVideoAddr
        // starts at 8, wRevenue moves from 15 to 16 and lCellScore from 18 to 20. Packing::One
        // would shift everything after wChairCount.
        L.Add("CMD_GR_ServerInfo", Packing::Natural, {
            u16("wKindID"), u16("wTableCount"), u16("wChairCount"), u32("dwVideoAddr"), u16("wGameGenre"),
            u8("cbHideUserInfo"), u16("wRevenue"), i32("lCellScore"), i32("lLessScore"), i32("lMaxScore"),
            i32("lRestrictScore"), i32("lMatchTicket")});
        L.Add("CMD_GF_Info", Packing::One, {u8("bAllowLookon")});
        L.Add("CMD_GF_Option", Packing::One, {u8("bGameStatus"), u8("bAllowLookon")});
        // szContent takes its full 1024 bytes however short the message is; nothing in the layout
        // ties wMessageLength to it.
        L.Add("CMD_GR_Message", Packing::One, {u16("wMessageType"), u16("wMessageLength"), text("szContent", 1024)});
        L.Add("CMD_3D_Table_UserData", Packing::One, {
            u32("dwUser_Id"), text("szNickName", 32), u8("bySex"), boolean("bCustomHeader"),
            u16("wHeaderExtensionName"), pointerSlot("szHeaderExtensionName"), text("szSign", 62),
            u32("wGold"), u32("wPrize"), u16("wChairID"), u16("wTableID"), u8("byUserStatus")});
    }
}

}  // namespace protocol::detail
