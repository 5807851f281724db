// The BlackJack game's (CMD_BlackJack) command structures declared as data, with its constant
// table. The structures its constructors read field by field are packing 1 here.
#include "protocol/CMD_BlackJack.h"
#include "protocol/Catalog.h"

namespace protocol::detail {

using namespace net::fields;
using net::Packing;

// Fills the catalog's CMD_BlackJack namespace in two steps: first the constant table, built from
// the macro lists in the header, then one layout per command structure. A layout lists its fields
// in wire order, and with packing 1 each field starts right where the previous one ends, so
// reordering, resizing or dropping a field, the bHelp fillers included, shifts everything after
// it. Nested records are named by string, so renaming a layout means changing each record() that
// mentions it.
void DeclareBlackJack(Catalog& c) {
    ProtoNamespace& ns = c.AddNamespace("CMD_BlackJack");
    using namespace CMD_BlackJack;
    // The macro lines carry no comma because their expansion supplies it. A scalar added to the
    // header's list appears here by itself, while a new array or enumeration needs its own line.
    ns.constants = ConstTable({
        QB_CMD_BLACKJACK_CONSTANTS(QB_PROTO_ENTRY)
        ConstEntry("C_CELL_SCORE", ConstArray(C_CELL_SCORE)),
        ConstEntry("C_CHIP_GAME_GOLD", ConstArray(C_CHIP_GAME_GOLD)),
        QB_PROTO_ENUM_TABLE(enGameRunState, QB_ENUM_enGameRunState)
        QB_PROTO_ENUM_TABLE(enPlayerOperateState, QB_ENUM_enPlayerOperateState)
        QB_PROTO_ENUM_TABLE(enPlayerNormalOperate, QB_ENUM_enPlayerNormalOperate)
        QB_PROTO_ENUM_TABLE(enGameEndType, QB_ENUM_enGameEndType)
        QB_PROTO_ENUM_TABLE(enPlayerWin, QB_ENUM_enPlayerWin)
        QB_PROTO_ENUM_TABLE(eCHEAT_WIN_LOST, QB_ENUM_eCHEAT_WIN_LOST)
    });
    auto& L = ns.layouts;
    constexpr auto P1 = Packing::One;

    // Laid out by packing.
    L.Add("stDealPoker", P1, {u8("byPokerData1"), u8("byPokerData2"), u8("bHelp1"), u8("bHelp2")});
    // Packs to 4 + 4 + 4 = 12 bytes, the value of stGameResultLeng. stHistoryScore also comes to
    // 12, matching stHistoryScoreLeng, so a change to either layout has to change its constant
    // too.
    L.Add("stGameResult", P1, {i32("bPlayerWin"), u8("bBlackJack"), u8("bDragon"), u8("bHelp1"), u8("bHelp2"), i32("iWinGameGold")});
    L.Add("stHistoryScore", P1, {
        u8("bValid"), u8("byChairID"), u8("bHelp1"), u8("bHelp2"), i32("iLastWinGameGold"), i32("iTotalWinGameGold")});
    L.Add("CMD_CS_PLAYER_CELLSCORE", P1, {i32("lCellScore")});
    L.Add("CMD_CS_PLAYER_CHIP", P1, {i32("iChip")});
    L.Add("CMD_CS_PLAYER_INSURANCE", P1, {u8("bInsurance"), u8("bHelp"), u8("bHelp2"), u8("bHelp3")});
    L.Add("CMD_CS_PLAYER_NORMAL_OPERATE", P1, {i32("playerNormalOperate")});
    L.Add("CMD_CS_TE_SHU_CHU_LI", P1, {u8("byChairID"), u8("bWinLost"), u8("bHelp"), u8("bHelp2")});
    L.Add("CMD_SC_SMALL_TIP", P1, {u8("byChairID"), u8("bHelp"), u8("bHelp1"), u8("bHelp2")});
    L.Add("CMD_SC_PLAYER_CHIP", P1, {i32("iChip"), u8("byChairID"), u8("bHelp"), u8("bHelp1"), u8("bHelp2")});
    L.Add("CMD_SC_PLAYER_INSURANCE", P1, {u8("byChairID"), u8("bInsurance"), u8("bHelp1"), u8("bHelp2")});
    L.Add("CMD_SC_LOOK_ZJ_BLAKC_JACK", P1, {u8("bZJBlackJack"), u8("byPokerData"), u8("bHelp"), u8("bHelp2")});
    L.Add("CMD_SC_PLAYER_BLACK_JACK", P1, {u8("byChairID"), u8("bHelp"), u8("bHelp2"), u8("bHelp3")});
    L.Add("CMD_SC_NORMAL_OPERATE", P1, {u8("byChairID"), u8("bCanSplitPoker"), u8("bHelp"), u8("bHelp2")});
    L.Add("CMD_SC_PLAYER_NORMAL_OPERATE", P1, {
        i32("playerNormalOperate"), record("pokerData", "stDealPoker"), u8("byChairID"), u8("bBustPoker"), u8("b21"),
        u8("bSelfStopPoker")});
    L.Add("CMD_SC_LOOK_ZJ_SECOND_POKER", P1, {u8("byPokerData")});
    L.Add("CMD_SC_NEW_PLAYER_ENTER_AT_CHIP", P1, {u8("byChairID")});
    L.Add("_SYS_CHEAT", P1, {i32("eCheatRlt"), f32("fCoeff")});
    L.Add("_SYS_PARAM_CONFIG", P1, {
        i32("PlayerWinMoneyPerRevenue"), i32("SysWinMoneyPerRevenue"), i32("SysCheatBeginToWin"),
        i32("SysCheatEndToWin"), i32("SysCheatBeginToLost"), i32("SysCheatEndToLost"), i32("SysCurWinGold"),
        i32("UserMaxLost"), i32("UserMaxWin")});

    // Read by their constructors (server to client).
    L.Add("CMD_SC_CHIP_LIST", P1, {u32("dwChip").Array(5)});
    L.Add("CMD_SC_DEAL_POKER", P1, {record("pokerData", "stDealPoker").Array(6)});
    // The body is 4 + 10 x 12 + 5 x 12 = 184 bytes. The history part follows GAME_PLAYER, while
    // the ten results are a literal that has to be changed by hand.
    L.Add("CMD_SC_GAME_END", P1, {
        i32("gameEndType"), record("gameResult", "stGameResult").Array(10),
        record("historyScore", "stHistoryScore").Array(GAME_PLAYER)});
    // Adds up to 50 bytes, the value of stServerPlayerDataSize. The last field starts at offset
    // 46, which is not a multiple of 4: natural alignment would move it to 48 and make the record
    // 52 bytes, so packing 1 is essential. The 16 card bytes equal C_SPLIT_POKER_COUNT x
    // C_GROUP_MAX_POKER_COUNT, 2 x 8, but are written as a literal.
    L.Add("stServerPlayerData", P1, {
        i32("m_iChip"), i32("m_iChipList").Array(C_SPLIT_POKER_COUNT), u8("m_byGroupIndex"), u8("m_byGroupCount"),
        u8("bHelp1").Array(2), u8("m_byPokerData").Array(16), u8("m_byPokerCount").Array(C_SPLIT_POKER_COUNT),
        u8("m_bSurrender").Array(C_SPLIT_POKER_COUNT), u8("m_bInsurance"), u8("m_bPlaying"), u8("bHelp2").Array(2),
        u8("m_bHasOperatePoker").Array(C_SPLIT_POKER_COUNT), u8("m_byNotChipCount"), u8("bHelp3").Array(3),
        i32("m_enPlayerOperateState")});
    // Comes to 400 bytes: 40 up to the end of iChip, 6 x 50 for the player records and 5 x 12 for
    // the history. There are six player records but only five chip and history entries, so one
    // index range does not fit all three arrays.
    L.Add("CMD_SC_GAME_FREE", P1, {
        i32("lCellScore"), u8("cbSetCellStatus"), u8("byCurrentOperateChairID"), u8("bHelp1"), u8("bHelp2"),
        // Enumerations with a -1 member: read signed, as the enum values the scripts compare with.
        i32("gameRunState"), i32("zjOperateState"), i32("iLeftTime"), i32("iChip").Array(5),
        record("serverPlayerData", "stServerPlayerData").Array(6), record("historyScore", "stHistoryScore").Array(GAME_PLAYER)});
}

}  // namespace protocol::detail
