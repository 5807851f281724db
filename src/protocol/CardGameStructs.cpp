// The DouDiZhu (CMD_DouDiZhu) and ShowHand (CMD_ShowHand) command structures declared as data,
// with their constant tables. DouDiZhu's constructor-read structures are packing 1 here; most
// ShowHand structures use packing 4.
#include "protocol/CMD_DouDiZhu.h"
#include "protocol/CMD_ShowHand.h"
#include "protocol/Catalog.h"

namespace protocol::detail {

using namespace net::fields;
using net::Packing;

// Registers two card games in the catalog, one block per game: it adds the namespace, fills its
// constant table from the header's lists, then adds the wire layouts. Field order, width, array
// length and packing together fix the byte offsets, so reordering or resizing a field moves what
// follows it. The using directive sits inside the block so that names such as GAME_PLAYER resolve
// to that game's own value. Catalog::Instance() calls this while building, and a second call on
// the same catalog would throw from AddNamespace.
void DeclareCardGames(Catalog& c) {
    // ---- CMD_DouDiZhu -------------------------------------------------------------------------
    {
        ProtoNamespace& ns = c.AddNamespace("CMD_DouDiZhu");
        using namespace CMD_DouDiZhu;
        // This table is built from the constants list alone, while the ShowHand one below also
        // carries enumeration tables.
        ns.constants = ConstTable({QB_CMD_DOUDIZHU_CONSTANTS(QB_PROTO_ENTRY)});
        auto& L = ns.layouts;
        constexpr auto P1 = Packing::One;

        // Laid out by packing.
        L.Add("CMD_C_LandScore", P1, {u8("cbLandScoreMask")});
        // The card array has its full MAX_CARD_COUNT length whatever bCardCount says, so the count
        // tells how many entries matter, not how many bytes follow.
        L.Add("CMD_C_OutCard", P1, {u8("bCardCount"), u8("bCardData").Array(MAX_CARD_COUNT)});
        // Packing 1 leaves no tail padding: 2 + 1 = 3 bytes, where two-byte alignment would round
        // up to 4.
        L.Add("CMD_C_UserTrustee", P1, {u16("wUserChairID"), u8("bTrustee")});
        L.Add("CMD_C_CellScore", P1, {i32("lCellScore"), i32("lLimitScore")});
        L.Add("CMD_C_ASKGOOD", P1, {text("szMachine", 32), u16("wTargerUserID")});
        L.Add("CMD_S_SendCard", P1, {u16("wCurrentUser"), u8("bCardData").Array(17)});
        L.Add("CMD_S_LSNotify", P1, {u16("wFirstUser"), u16("wNotifyUser"), u8("cbLSMask")});
        // iTimeOut comes after both card arrays, at offset 2 + 60 + BACK_CARD_COUNT, aligned or
        // not.
        L.Add("CMD_S_GameStart", P1, {
            u16("wLandUser"), u8("bCardData").Array(60), u8("bBackCard").Array(BACK_CARD_COUNT), i32("iTimeOut")});
        // The leading single byte puts wCurrentUser at offset 1 and wOutCardUser at 3. With
        // natural alignment they would sit at 2 and 4, and the cards would shift too.
        L.Add("CMD_S_OutCard", P1, {
            u8("bCardCount"), u16("wCurrentUser"), u16("wOutCardUser"), u8("bCardData").Array(MAX_CARD_COUNT),
            i32("iTimeOut")});
        // Nine bytes in all: 1 + 2 + 2 + 4. Natural alignment would give 12.
        L.Add("CMD_S_PassCard", P1, {u8("bNewTurn"), u16("wPassUser"), u16("wCurrentUser"), i32("iTimeOut")});
        L.Add("CMD_S_SYS_OPT", P1, {u16("wChairID"), u8("bSysOpt")});
        L.Add("CMD_S_StatusPassTime", P1, {u32("dwPassTime")});

        // Read by their constructors (server to client).
        L.Add("CMD_S_LandScore", P1, {u16("wLSUser"), u8("cbActionMask"), countedBytes("cbCardData"), countedBytes("cbBackCard")});
        // Starts like CMD_S_GameStart, a u16 and 60 card bytes and then the back cards, but has no
        // timeout at the end, so the two are not interchangeable.
        L.Add("CMD_S_SendAllCard", P1, {u16("wCurrentUser"), u8("bCardData").Array(60), u8("bBackCardData").Array(BACK_CARD_COUNT)});
        // The two i64 arrays take 16 * GAME_PLAYER bytes, so lGameTax starts there and lPrizes
        // four bytes later. The per-player arrays are stored one after another, not grouped by
        // player, so a player's values are gathered by using the same index in each.
        L.Add("CMD_S_GameEnd", P1, {
            i64("lGameScor").Array(GAME_PLAYER), i64("lCollectScore").Array(GAME_PLAYER), i32("lGameTax"),
            i32("lPrizes").Array(GAME_PLAYER), text("szName", 32).Array(GAME_PLAYER),
            u8("cbMatchWinCount").Array(GAME_PLAYER), u8("bCardCount").Array(GAME_PLAYER),
            u8("bCardData").Array(GAME_PLAYER), u8("bChunTian"), u8("bFanChun"), u8("bDaoPai").Array(GAME_PLAYER),
            u8("bShowPrizes")});
        // The prize counts are two bytes wide despite their cb prefix. After the score arrays come
        // 4 + 1 + 1 + 5 * 2 = 16 bytes, so the total is 16 * GAME_PLAYER + 16.
        L.Add("CMD_S_StatusFree", P1, {
            i64("lTurnScore").Array(GAME_PLAYER), i64("lCollectScore").Array(GAME_PLAYER), i32("lCellScore"),
            u8("cbSetCellStatus"), u8("cbMatchWinCount"), u16("cbMatchPrizesCount3"), u16("cbMatchPrizesCount5"),
            u16("cbMatchPrizesCount7"), u16("cbMatchPrizesCount9"), u16("cbMatchPrizesCount11")});
        // Matches CMD_S_StatusFree up to and including lCellScore and then differs, so the
        // receiver must know which status it has before it decodes the rest.
        L.Add("CMD_S_StatusScore", P1, {
            i64("lTurnScore").Array(GAME_PLAYER), i64("lCollectScore").Array(GAME_PLAYER), i32("lCellScore"),
            u16("wCurrentUser"), u8("m_byFirstUser"), u8("m_byNextUser"), u8("bLandScore"), u8("cbMatchWinCount"),
            u16("cbMatchPrizesCount3"), u16("cbMatchPrizesCount5"), u16("cbMatchPrizesCount7"),
            u16("cbMatchPrizesCount9"), u16("cbMatchPrizesCount11"), u8("bScoreInfo").Array(GAME_PLAYER),
            u8("bCardData").Array(60), u8("bUserTrustee").Array(GAME_PLAYER), u8("bKanPai").Array(GAME_PLAYER)});
        // Here wLandUser and wBombTime come before lCellScore, which therefore starts at 16 *
        // GAME_PLAYER + 4, four bytes later than in the other two status records.
        L.Add("CMD_S_StatusPlay", P1, {
            i64("lTurnScore").Array(GAME_PLAYER), i64("lCollectScore").Array(GAME_PLAYER), u16("wLandUser"),
            u16("wBombTime"), i32("lCellScore"), u16("wLastOutUser"), u16("wCurrentUser"), u8("bLandScore"),
            u8("cbMatchWinCount"), u16("cbMatchPrizesCount3"), u16("cbMatchPrizesCount5"),
            u16("cbMatchPrizesCount7"), u16("cbMatchPrizesCount9"), u16("cbMatchPrizesCount11"), u8("bAndroidUser"),
            u8("bBackCard").Array(BACK_CARD_COUNT), u8("bCardData").Array(60), u8("bCardCount").Array(GAME_PLAYER),
            u8("bTurnCardCount"), u8("bTurnCardData").Array(MAX_CARD_COUNT), u8("bUserTrustee").Array(GAME_PLAYER),
            u8("bSysOpt").Array(GAME_PLAYER), u8("bScoreInfo").Array(GAME_PLAYER)});
    }

    // ---- CMD_ShowHand -------------------------------------------------------------------------
    {
        ProtoNamespace& ns = c.AddNamespace("CMD_ShowHand");
        using namespace CMD_ShowHand;
        // No commas stand between these expansions, so each macro must end its own entries with
        // one; a replacement that does not would break the initializer.
        ns.constants = ConstTable({
            QB_CMD_SHOWHAND_CONSTANTS(QB_PROTO_ENTRY)
            QB_PROTO_ENUM_TABLE(ECARD_COLOR, QB_ENUM_ECARD_COLOR)
            QB_PROTO_ENUM_TABLE(ECARD_TYPE, QB_ENUM_ECARD_TYPE)
            QB_PROTO_ENUM_TABLE(SET_CELL_STATUS, QB_ENUM_SET_CELL_STATUS)
        });
        auto& L = ns.layouts;
        // With packing 4 a field aligns to its own size up to four bytes. The fields below are no
        // wider than that, so natural packing would place them alike; an i64 field would make the
        // choice matter.
        constexpr auto P4 = Packing::Four;

        L.Add("tagCMD_C_OPT", P4, {i32("iChip"), u8("cbOptType")});
        L.Add("tagCMD_C_SetCellScore", P4, {i32("lCellScore"), i32("lLimitScore")});
        L.Add("tagCMD_S_CHIP_BASE", P4, {i32("iCellScore"), i32("iMaxChip"), u16("wBankerID")});
        // cbIndex is a full i32 despite its prefix, so the cards start at offset 4.
        L.Add("tagCMD_S_DispatchCard", P4, {i32("cbIndex"), u8("cbCardData").Array(GAME_PLAYER)});
        // One padding byte follows cbOptType: the u16 and u8 end at 3, and iMaxChip starts at 4.
        // The record is 16 bytes, not 15.
        L.Add("tagCMD_S_NotifyOpt", P4, {u16("wChairID"), u8("cbOptType"), i32("iMaxChip"), i32("iMaxGameChip"), i32("iCurChip")});
        L.Add("tagCMD_S_OPT_RLT", P4, {u16("wChairID"), u8("cbOptType"), i32("iCurChip"), i32("iThisTurnChip"), i32("iGameMaxChip")});
        // The ten card bytes are followed by two of padding, so eCardType starts at 12 and the
        // record is 20 bytes. The types are four bytes wide, unlike the one-byte cards.
        L.Add("tagCMD_S_OpenCard", P4, {u8("cbCard").Array(GAME_PLAYER * MAX_CARD_CNT), i32("eCardType").Array(GAME_PLAYER)});
        // Embedded by name in tagCMD_S_EndScore and the three tagGameStatus records below, so a
        // change here resizes those four as well.
        L.Add("tagCMD_S_History", P4, {
            text("szName", 64), i32("iLastScore").Array(GAME_PLAYER), i32("iTotalScore").Array(GAME_PLAYER)});
        L.Add("tagCMD_S_EndScore", P4, {
            text("szName", 64), text("szCardStyle", 64), i32("iScore").Array(GAME_PLAYER),
            record("his_score", "tagCMD_S_History")});
        L.Add("tagCMD_S_PlayerInfo", P4, {i32("lOtherLeft")});
        L.Add("tagCMD_S_GetMaxUser", Packing::Natural, {u32("dwUserID"), u16("wChairID"), u8("bMaxUser"), u8("bNewUser")});
        L.Add("tagGameStatusFree", P4, {
            i32("iCellScore"), record("his_score", "tagCMD_S_History"), u16("wBankerChairID"), i32("iThisTurnChip")});
        // Padding falls in three places before his_score: after wBankerChairID, after the ten
        // cards (18 to 20) and after bActive (45 to 48). That puts iMaxCurrentChip at 48,
        // iMaxGameChip at 52 and his_score at 56.
        L.Add("tagGameStatusPlaying", P4, {
            u16("wBankerChairID"), i32("iCellScore"), u8("cbCard").Array(GAME_PLAYER * MAX_CARD_CNT),
            i32("iCardCnt").Array(GAME_PLAYER), i32("iChipGold").Array(GAME_PLAYER), i32("iCurChip"),
            u16("wCurOptUser"), u8("cbOptType"), u8("bActive").Array(GAME_PLAYER), i32("iMaxCurrentChip"),
            i32("iMaxGameChip"), record("his_score", "tagCMD_S_History"), i32("iThisTurnChip"), u8("cbShowHand")});
        // Shares its start with tagGameStatusPlaying through iChipGold, which ends at 36. bActive
        // follows directly, so his_score starts at 44 here instead of 56.
        L.Add("tagGameStatusOpenCard", P4, {
            u16("wBankerChairID"), i32("iCellScore"), u8("cbCard").Array(GAME_PLAYER * MAX_CARD_CNT),
            i32("iCardCnt").Array(GAME_PLAYER), i32("iChipGold").Array(GAME_PLAYER), u8("bActive").Array(GAME_PLAYER),
            i32("iMaxChip"), record("his_score", "tagCMD_S_History"), i32("iThisTurnChip")});
    }
}

}  // namespace protocol::detail
