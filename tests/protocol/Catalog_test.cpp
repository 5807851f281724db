// labels: decoder
// Every command structure of the catalog against the tables it must match: sizes and field
// offsets typed in from the protocol's own tables (never computed by the code under test), then
// a round trip of every structure from distinct values.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "net/StructLayout.h"
#include "protocol/Catalog.h"

using net::FieldType;
using net::StructLayout;
using net::Value;
using protocol::Catalog;

namespace {

// Marks a field whose offset the protocol does not state. It is negative, so no real offset can
// equal it, and CheckAgainst then tests the field's name and place in the order and leaves the
// offset alone.
constexpr long kNotGiven = -1;

// One row of a structure's table. The offset counts bytes from the start of the structure and is
// signed so that it can hold kNotGiven.
struct FieldAt {
    const char* name;
    long offset;
};

// What one structure must look like. Filler bytes are left out of the field list but counted in
// the size, and every named field has to be listed because CheckAgainst compares the number of
// fields as well.
struct Expected {
    const char* structure;
    std::size_t size;
    std::vector<FieldAt> fields;   // every field, in order
};

// Structures with an offset table.
const std::vector<Expected> kTables = {
    {"CMD_3D_CS_Version", 6, {{"byPlatform_Id", 0}, {"byChannel_Id", 1}, {"wMainVersionNo", 2}, {"wSubVersionNo", 4}}},
    {"CMD_3D_SC_Version", 4, {{"bUpdate", 0}, {"bOnline", 1}, {"wUpdateAddress", 2}}},
    {"CMD_3D_CS_Code", 11, {{"szPhoneNum", 0}}},
    {"CMD_3D_SC_Code", 4, {{"dwCode", 0}}},
    {"CMD_3D_CS_Register", 100, {{"byPlatform_Id", 0}, {"byChannel_Id", 1}, {"dwCode", 2}, {"szPhoneNum", 6}, {"szPassword", 17}, {"szMachineNo", 50}}},
    {"CMD_3D_CS_Login", 232, {{"byPlatform_Id", 0}, {"byChannel_Id", 1}, {"szAccount", 2}, {"szPassword", 66}, {"szMachineNo", 132}}},
    {"CMD_3D_SC_System_Info", 6, {{"wWebServerAddress", 0}, {"wHeaderDir", 2}, {"wHeaderUpLoadPage", 4}}},
    {"CMD_3D_SC_GameRoom", 53, {{"byFloorID", 0}, {"wGameID", 1}, {"wRoomID", 3}, {"dwServerAddr", 5}, {"wServerPort", 9}, {"iLessGold", 11}, {"dwOnLineCount", 15}, {"wServerName", 19}, {"sServerName", 21}}},
    {"CMD_3D_SC_LoginSuccess", 14, {{"dwUser_Id", 0}, {"byGender", 4}, {"bCustomHeader", 5}, {"wAccount", 6}, {"wNickName", 8}, {"wPassword", 10}, {"wHeaderExtensionName", 12}}},
    {"CMD_3D_CS_GoldToPrize", 4, {{"dwGold", 0}}},
    {"CMD_3D_CS_PresentGold", 69, {{"dwGold", 0}, {"szOtherNickaName", 4}, {"szPassword", 36}}},
    {"CMD_3D_SC_SelectGoods", 13, {{"dwGoods_Id", 0}, {"dwTicket", 4}, {"byGoodsType", 8}, {"iRelationAmount", 9}}},
    {"CMD_3D_CS_ExchangeGoods_Normal", 190, {{"dwGoods_Id", 0}, {"dwAmount", 4}, {"szPassword", 8}, {"szUserName", 41}, {"szPhoneNum", 73}, {"szAddress", 84}, {"szZIPCode", 184}}},
    {"CMD_3D_CS_ExchangeGoods_RechargeCard", 52, {{"dwGoods_Id", 0}, {"dwAmount", 4}, {"szPassword", 8}, {"szPhoneNum", 41}}},
    {"CMD_3D_CS_ChangePassword", 66, {{"szOldPassword", 0}, {"szNewPassword", 33}}},
    {"CMD_3D_CS_ChangeNickName", 33, {{"szNewNickName", 0}, {"byNewSex", 32}}},
    {"CMD_3D_CS_ChangeAccount", 15, {{"szNewPhoneNum", 0}, {"dwCode", 11}}},
    {"DB_3D_SC_User_Prop", 53, {{"dwUser_Id", 0}, {"dwProp_Id", 4}, {"byPropType", 8}, {"byHighLow", 9}, {"bySex", 10}, {"byExpireType", 11}, {"dwAmount", 12}, {"dwRemainTime", 16}, {"startTime", 20}, {"stopTime", 36}, {"bUse", 52}}},
    {"SYSTEMTIME", 16, {{"wYear", 0}, {"wMonth", 2}, {"wDayOfWeek", 4}, {"wDay", 6}, {"wHour", 8}, {"wMinute", 10}, {"wSecond", 12}, {"wMilliseconds", 14}}},
    {"CMD_3D_SC_UserNewHand", 8, {{"dwNewHand_Id", 0}, {"bFinish", 4}}},
    {"CMD_3D_CS_UserNewHand_Finish", 4, {{"dwNewHand_Id", 0}}},
    {"CMD_GR_LogonSuccess", 8, {{"dwUserID", 0}, {"lConsecration", 4}}},
    {"CMD_GR_LogonError", 132, {{"lErrorCode", 0}, {"szErrorDescribe", 4}}},
    {"CMD_GR_UserStatus", 12, {{"dwUserID", 0}, {"wTableID", 4}, {"wChairID", 6}, {"cbUserStatus", 8}}},
    {"CMD_GR_SitFailed", 257, {{"cbBuyScoreTip", 0}, {"szFailedDescribe", 1}}},
    {"CMD_GR_ServerInfo", 40, {{"wKindID", 0}, {"wTableCount", 2}, {"wChairCount", 4}, {"dwVideoAddr", 8}, {"wGameGenre", 12}, {"cbHideUserInfo", 14}, {"wRevenue", 16}, {"lCellScore", 20}, {"lLessScore", 24}, {"lMaxScore", 28}, {"lRestrictScore", 32}, {"lMatchTicket", 36}}},
    {"CMD_GF_Info", 1, {{"bAllowLookon", 0}}},
    {"CMD_GF_Option", 2, {{"bGameStatus", 0}, {"bAllowLookon", 1}}},
    {"CMD_GR_Message", 1028, {{"wMessageType", 0}, {"wMessageLength", 2}, {"szContent", 4}}},
    {"CMD_3D_Table_UserData", 126, {{"dwUser_Id", 0}, {"szNickName", 4}, {"bySex", 36}, {"bCustomHeader", 37}, {"wHeaderExtensionName", 41}, {"szHeaderExtensionName", 43}, {"szSign", 51}, {"wGold", 113}, {"wPrize", 117}, {"wChairID", 121}, {"wTableID", 123}, {"byUserStatus", 125}}},
    {"CMD_SC_LoginServerInfo", 8, {{"dwIp", 0}, {"wListenPort", 4}, {"wLoginServerName", 6}}},
    {"tagDataDescribe", 4, {{"wDataSize", 0}, {"wDataDescribe", 2}}},
    {"FPoint", 8, {{"x", 0}, {"y", 4}}},
    {"CMD_C_ExchangeFishScore", 3, {{"wUnk", 0}, {"increase", 2}}},
    {"CMD_C_UserFire", 22, {{"wUnkTime", 0}, {"bullet_kind", 4}, {"angle", 8}, {"wUnkFireCode", 12}, {"bullet_mulriple", 14}, {"lock_fishid", 18}}},
    {"CMD_C_CatchFish", 24, {{"chair_id", 0}, {"fish_id", 2}, {"wUnkCatchFishCode", 6}, {"iKillMulriple", 8}, {"bullet_kind", 12}, {"bullet_id", 16}, {"bullet_mulriple", 20}}},
    {"CMD_C_HitFishLK", 6, {{"wUnk", 0}, {"fish_id", 2}}},
    {"CMD_C_AndroidBulletMul", 14, {{"chair_id", 0}, {"bullet_id", 2}, {"bullet_mulriple", 6}, {"bullet_kind", 10}}},
    {"CMD_S_ExchangeFishScore", 18, {{"wChairID", 0}, {"swap_fish_score", 2}, {"fish_score_", 10}}},
    {"CMD_S_UserFire", 34, {{"bullet_kind", 0}, {"bullet_id", 4}, {"chair_id", 8}, {"android_chairid", 10}, {"wUnk", 12}, {"angle", 14}, {"bullet_mulriple", 18}, {"lock_fishid", 22}, {"llHaveScore", 26}}},
    {"CMD_S_CatchFish", 21, {{"chair_id", 0}, {"fish_id", 2}, {"wUnk", 6}, {"fish_kind", 8}, {"bullet_ion", 12}, {"fish_score", 13}}},
    {"CMD_S_BulletIonTimeout", 2, {{"chair_id", 0}}},
    {"CMD_S_CatchSweepFish", 8, {{"chair_id", 0}, {"wUnk", 2}, {"fish_id", 4}}},
    {"CMD_S_HitFishLK", 10, {{"chair_id", 0}, {"fish_id", 2}, {"fish_mulriple", 6}}},
    {"CMD_S_SetScoreSame", 10, {{"wChairID", 0}, {"fishScore", 2}}},
    {"CMD_SC_GET", 4, {{"iWinScore", 0}}},
    {"NetWorkBytesHeader_st", 6, {{"mainMessageTypeId", 0}, {"subMessageTypeId", 2}, {"dataSize", 4}}},
    {"frameMessageTypeId", 6, {{"mainMessageTypeId", 0}, {"subMessageTypeId", 2}, {"dataSize", 4}}},
    {"NetWorkDllMessage_st", 2052, {{"dataBytes", 0}, {"dataSize", 2048}}},
    {"UserData_st", 292, {{"wFaceID", 0}, {"dwCustomFaceVer", 4}, {"dwUserID", 8}, {"dwGroupID", 12}, {"dwGameID", 16}, {"dwUserRight", 20}, {"lLoveliness", 24}, {"dwMasterRight", 28}, {"szAccounts", 32}, {"szAccountsSize", 64}, {"szName", 66}, {"szNameSize", 98}, {"szGroupName", 100}, {"szGroupNameSize", 132}, {"szUnderWrite", 134}, {"szUnderWriteSize", 196}, {"cbGender", 198}, {"cbMemberOrder", 199}, {"dwMemberOverDate", 200}, {"cbMasterOrder", 204}, {"lInsureScore", 208}, {"lGameGold", 212}, {"lPrizes", 216}, {"lScore", 220}, {"lWinCount", 224}, {"lLostCount", 228}, {"lDrawCount", 232}, {"lFleeCount", 236}, {"lExperience", 240}, {"wTableID", 244}, {"wChairID", 246}, {"cbUserStatus", 248}, {"cbWinCount", 249}, {"cbRelifeCount", 250}, {"cbCompanion", 251}, {"dwPropResidualTime", 252}}},
    {"UserChatMessage_st", 1320, {{"userData", 0}, {"byChatMessage", 292}, {"crColor", 1316}}},
    {"SystemMessage_st", 1028, {{"wMessageType", 0}, {"byContent", 2}, {"wMessageLength", 1026}}},
    {"BugleMessage_st", 2052, {{"bBigBugle", 0}, {"bySendUserName", 1}, {"byContent", 1025}, {"wMessageLength", 2050}}},
    {"LookonChanged_st", 1028, {{"bLookonUser", 0}, {"byBuffer", 1}, {"wDataSize", 1026}}},
    {"UserEnter_st", 296, {{"userData", 0}, {"wChairID", 292}, {"bLookonUser", 294}}},
    // UserLeave_st, UserScore_st and UserStatus_st have the layout of UserEnter_st.
    {"UserLeave_st", 296, {{"userData", 0}, {"wChairID", 292}, {"bLookonUser", 294}}},
    {"UserScore_st", 296, {{"userData", 0}, {"wChairID", 292}, {"bLookonUser", 294}}},
    {"UserStatus_st", 296, {{"userData", 0}, {"wChairID", 292}, {"bLookonUser", 294}}},
    {"Presend_st", 1028, {{"lPresendCount", 0}, {"byTipMessage", 4}}},
    {"SceneMessage_st", 1028, {{"cbGameStatus", 0}, {"bLookonOther", 1}, {"byData", 2}, {"wDataSize", 1026}}},
    {"SoundMessage_st", 2, {{"gameSound", 0}, {"backSound", 1}}},
    {"stDealPoker", 4, {{"byPokerData1", 0}, {"byPokerData2", 1}, {"bHelp1", 2}, {"bHelp2", 3}}},
    {"stGameResult", 12, {{"bPlayerWin", 0}, {"bBlackJack", 4}, {"bDragon", 5}, {"bHelp1", 6}, {"bHelp2", 7}, {"iWinGameGold", 8}}},
    {"stHistoryScore", 12, {{"bValid", 0}, {"byChairID", 1}, {"bHelp1", 2}, {"bHelp2", 3}, {"iLastWinGameGold", 4}, {"iTotalWinGameGold", 8}}},
    {"CMD_CS_PLAYER_CELLSCORE", 4, {{"lCellScore", 0}}},
    {"CMD_CS_PLAYER_CHIP", 4, {{"iChip", 0}}},
    {"CMD_CS_PLAYER_INSURANCE", 4, {{"bInsurance", 0}, {"bHelp", 1}, {"bHelp2", 2}, {"bHelp3", 3}}},
    {"CMD_CS_PLAYER_NORMAL_OPERATE", 4, {{"playerNormalOperate", 0}}},
    {"CMD_CS_TE_SHU_CHU_LI", 4, {{"byChairID", 0}, {"bWinLost", 1}, {"bHelp", 2}, {"bHelp2", 3}}},
    {"CMD_SC_SMALL_TIP", 4, {{"byChairID", 0}, {"bHelp", 1}, {"bHelp1", 2}, {"bHelp2", 3}}},
    {"CMD_SC_PLAYER_CHIP", 8, {{"iChip", 0}, {"byChairID", 4}, {"bHelp", 5}, {"bHelp1", 6}, {"bHelp2", 7}}},
    {"CMD_SC_PLAYER_INSURANCE", 4, {{"byChairID", 0}, {"bInsurance", 1}, {"bHelp1", 2}, {"bHelp2", 3}}},
    {"CMD_SC_LOOK_ZJ_BLAKC_JACK", 4, {{"bZJBlackJack", 0}, {"byPokerData", 1}, {"bHelp", 2}, {"bHelp2", 3}}},
    {"CMD_SC_PLAYER_BLACK_JACK", 4, {{"byChairID", 0}, {"bHelp", 1}, {"bHelp2", 2}, {"bHelp3", 3}}},
    {"CMD_SC_NORMAL_OPERATE", 4, {{"byChairID", 0}, {"bCanSplitPoker", 1}, {"bHelp", 2}, {"bHelp2", 3}}},
    {"CMD_SC_PLAYER_NORMAL_OPERATE", 12, {{"playerNormalOperate", 0}, {"pokerData", 4}, {"byChairID", 8}, {"bBustPoker", 9}, {"b21", 10}, {"bSelfStopPoker", 11}}},
    {"CMD_SC_LOOK_ZJ_SECOND_POKER", 1, {{"byPokerData", 0}}},
    {"CMD_SC_NEW_PLAYER_ENTER_AT_CHIP", 1, {{"byChairID", 0}}},
    {"_SYS_CHEAT", 8, {{"eCheatRlt", 0}, {"fCoeff", 4}}},
    {"_SYS_PARAM_CONFIG", 36, {{"PlayerWinMoneyPerRevenue", 0}, {"SysWinMoneyPerRevenue", 4}, {"SysCheatBeginToWin", 8}, {"SysCheatEndToWin", 12}, {"SysCheatBeginToLost", 16}, {"SysCheatEndToLost", 20}, {"SysCurWinGold", 24}, {"UserMaxLost", 28}, {"UserMaxWin", 32}}},
    {"CMD_C_LandScore", 1, {{"cbLandScoreMask", 0}}},
    {"CMD_C_OutCard", 21, {{"bCardCount", 0}, {"bCardData", 1}}},
    {"CMD_C_UserTrustee", 3, {{"wUserChairID", 0}, {"bTrustee", 2}}},
    {"CMD_C_CellScore", 8, {{"lCellScore", 0}, {"lLimitScore", 4}}},
    {"CMD_C_ASKGOOD", 34, {{"szMachine", 0}, {"wTargerUserID", 32}}},
    {"CMD_S_SendCard", 19, {{"wCurrentUser", 0}, {"bCardData", 2}}},
    {"CMD_S_LSNotify", 5, {{"wFirstUser", 0}, {"wNotifyUser", 2}, {"cbLSMask", 4}}},
    {"CMD_S_GameStart", 69, {{"wLandUser", 0}, {"bCardData", 2}, {"bBackCard", 62}, {"iTimeOut", 65}}},
    {"CMD_S_OutCard", 29, {{"bCardCount", 0}, {"wCurrentUser", 1}, {"wOutCardUser", 3}, {"bCardData", 5}, {"iTimeOut", 25}}},
    {"CMD_S_PassCard", 9, {{"bNewTurn", 0}, {"wPassUser", 1}, {"wCurrentUser", 3}, {"iTimeOut", 5}}},
    {"CMD_S_SYS_OPT", 3, {{"wChairID", 0}, {"bSysOpt", 2}}},
    {"CMD_S_StatusPassTime", 4, {{"dwPassTime", 0}}},
    {"tagCMD_C_OPT", 8, {{"iChip", 0}, {"cbOptType", 4}}},
    {"tagCMD_C_SetCellScore", 8, {{"lCellScore", 0}, {"lLimitScore", 4}}},
    {"tagCMD_S_CHIP_BASE", 12, {{"iCellScore", 0}, {"iMaxChip", 4}, {"wBankerID", 8}}},
    {"tagCMD_S_DispatchCard", 8, {{"cbIndex", 0}, {"cbCardData", 4}}},
    {"tagCMD_S_NotifyOpt", 16, {{"wChairID", 0}, {"cbOptType", 2}, {"iMaxChip", 4}, {"iMaxGameChip", 8}, {"iCurChip", 12}}},
    {"tagCMD_S_OPT_RLT", 16, {{"wChairID", 0}, {"cbOptType", 2}, {"iCurChip", 4}, {"iThisTurnChip", 8}, {"iGameMaxChip", 12}}},
    {"tagCMD_S_OpenCard", 20, {{"cbCard", 0}, {"eCardType", 12}}},
    {"tagCMD_S_History", 80, {{"szName", 0}, {"iLastScore", 64}, {"iTotalScore", 72}}},
    {"tagCMD_S_EndScore", 216, {{"szName", 0}, {"szCardStyle", 64}, {"iScore", 128}, {"his_score", 136}}},
    {"tagCMD_S_PlayerInfo", 4, {{"lOtherLeft", 0}}},
    {"tagCMD_S_GetMaxUser", 8, {{"dwUserID", 0}, {"wChairID", 4}, {"bMaxUser", 6}, {"bNewUser", 7}}},
    {"tagGameStatusFree", 92, {{"iCellScore", 0}, {"his_score", 4}, {"wBankerChairID", 84}, {"iThisTurnChip", 88}}},
    {"tagGameStatusPlaying", 144, {{"wBankerChairID", 0}, {"iCellScore", 4}, {"cbCard", 8}, {"iCardCnt", 20}, {"iChipGold", 28}, {"iCurChip", 36}, {"wCurOptUser", 40}, {"cbOptType", 42}, {"bActive", 43}, {"iMaxCurrentChip", 48}, {"iMaxGameChip", 52}, {"his_score", 56}, {"iThisTurnChip", 136}, {"cbShowHand", 140}}},
    {"tagGameStatusOpenCard", 128, {{"wBankerChairID", 0}, {"iCellScore", 4}, {"cbCard", 8}, {"iCardCnt", 20}, {"iChipGold", 28}, {"bActive", 36}, {"iMaxChip", 40}, {"his_score", 44}, {"iThisTurnChip", 124}}},
    // tagUserInfoHead is read field by field but has an offset table of its own.
    {"tagUserInfoHead", 121, {{"wFaceID", 0}, {"dwUserID", 2}, {"dwGameID", 6}, {"dwGroupID", 10}, {"dwUserRight", 14},
                              {"lLoveliness", 18}, {"dwMasterRight", 22}, {"cbGender", 26}, {"cbMemberOrder", 27},
                              {"dwMemberOverDate", 28}, {"cbMasterOrder", 32}, {"wTableID", 33}, {"wChairID", 35},
                              {"cbUserStatus", 37}, {"cbMatchStep", 38}, {"cbMatchPlayNum", 39}, {"cbMatchOut", 40},
                              {"UserScoreInfo", 41}, {"dwCustomFaceVer", 77}, {"dwPropResidualTime", 81}}},
};

// Records read or written field by field: their sizes and field order, with the offsets that
// the protocol states outright.
const std::vector<Expected> kFieldwise = {
    {"tagUserScore", 36, {{"lScore", 0}, {"lGameGold", 4}, {"lInsureScore", 8}, {"lWinCount", 12}, {"lLostCount", 16},
                          {"lDrawCount", 20}, {"lFleeCount", 24}, {"lExperience", 28}, {"lPrizes", 32}}},
    {"CMD_GR_UserScore", 44, {{"lLoveliness", 0}, {"dwUserID", 4}, {"UserScoreInfo", 8}}},
    {"CMD_GR_LogonByUserID", 146, {{"dwPlazaVersion", 0}, {"dwProcessVersion", 4}, {"dwUserID", 8}, {"szPassWord", 12},
                                   {"szComputerID", 78}}},
    {"CMD_S_GameStatus", 68, {{"game_version", 0}, {"fish_score", 4}, {"exchange_fish_score", 36}}},
    {"CMD_S_GameConfig", 894, {{"exchange_ratio_userscore", 0}, {"exchange_ratio_fishscore", 4}, {"exchange_count", 8},
                               {"min_bullet_multiple", 12}, {"max_bullet_multiple", 16}, {"bomb_range_width", 20},
                               {"bomb_range_height", 24}, {"wUnk", 28}, {"fish_multiple", 30}, {"fish_speed", kNotGiven},
                               {"fish_bounding_box_width", kNotGiven}, {"fish_bounding_box_height", kNotGiven},
                               {"fish_hit_radius", kNotGiven}, {"bullet_speed", kNotGiven}, {"net_radius", kNotGiven}}},
    {"CMD_S_FishTrace", 58, {{"init_pos", 0}, {"wUnk", 40}, {"init_count", 42}, {"fish_kind", 46}, {"fish_id", 50},
                             {"trace_type", 54}}},
    {"CMD_S_SwitchScene", 2408, {{"scene_kind", 0}, {"fish_count", 4}, {"fish_kind", 8}, {"fish_id", 1208}}},
    {"CMD_S_CatchSweepFishResult", 1214, {{"chair_id", 0}, {"fish_id", 2}, {"fish_score", 6}, {"catch_fish_id", 14}}},
    {"CMD_C_CatchSweepFish", 1212, {{"chair_id", 0}, {"fish_id", 2}, {"wUnk", 6}, {"catch_fish_count", 8},
                                    {"catch_fish_id", 12}}},
    {"CMD_CS_CHIP", 4, {{"byLine", 0}, {"byBetIndex", 1}, {"bHelp1", 2}}},
    {"CMD_CS_TIME_OR_GET", 4, {{"bTime", 0}, {"bHelp1", 1}}},
    {"CMD_CS_BIG_OR_SMA", 4, {{"byTime", 0}, {"bHelp1", 1}}},
    {"CMD_SC_GAME_SCENE", 78, {{"dwBetList", 0}, {"byGameState", 40}, {"byLine", 41}, {"byBetIndex", 42}, {"byImg", 43},
                               {"byMaryCount", 58}, {"byPrizeImg", 59}, {"byStopIndex", 63}, {"iWinScore", 64},
                               {"byHisBigSma", 68}}},
    {"CMD_SC_MAIN_RESULT", 68, {{"byImg", 0}, {"byLineType", 15}, {"byMaryCount", 60}, {"bHelp1", 61}, {"iWinScore", 64}}},
    {"CMD_SC_MARY_RESULT", 12, {{"byPrizeImg", 0}, {"byMaryCount", 4}, {"byStopIndex", 5}, {"bHelp1", 6}, {"iWinScore", 8}}},
    {"CMD_SC_BIG_OR_SMA_RESULT", 8, {{"byPoint1", 0}, {"byPoint2", 1}, {"bHelp1", 2}, {"iWinScore", 4}}},
    {"CMD_SC_CHIP_LIST", 20, {{"dwChip", 0}}},
    {"CMD_SC_DEAL_POKER", 24, {{"pokerData", 0}}},
    {"CMD_SC_GAME_END", 184, {{"gameEndType", 0}, {"gameResult", 4}, {"historyScore", 124}}},
    {"stServerPlayerData", 50, {{"m_iChip", 0}, {"m_iChipList", 4}, {"m_byGroupIndex", 12}, {"m_byGroupCount", 13},
                                {"bHelp1", 14}, {"m_byPokerData", 16}, {"m_byPokerCount", 32}, {"m_bSurrender", 34},
                                {"m_bInsurance", 36}, {"m_bPlaying", 37}, {"bHelp2", 38}, {"m_bHasOperatePoker", 40},
                                {"m_byNotChipCount", 42}, {"bHelp3", 43}, {"m_enPlayerOperateState", 46}}},
    {"CMD_SC_GAME_FREE", 400, {{"lCellScore", 0}, {"cbSetCellStatus", 4}, {"byCurrentOperateChairID", 5}, {"bHelp1", 6},
                               {"bHelp2", 7}, {"gameRunState", 8}, {"zjOperateState", 12}, {"iLeftTime", 16},
                               {"iChip", 20}, {"serverPlayerData", 40}, {"historyScore", 340}}},
    {"CMD_S_LandScore", 7, {{"wLSUser", 0}, {"cbActionMask", 2}, {"cbCardData", 3}, {"cbBackCard", 5}}},
    {"CMD_S_SendAllCard", 65, {{"wCurrentUser", 0}, {"bCardData", 2}, {"bBackCardData", 62}}},
    {"CMD_S_GameEnd", 175, {{"lGameScor", 0}, {"lCollectScore", 24}, {"lGameTax", 48}, {"lPrizes", 52}, {"szName", 64},
                            {"cbMatchWinCount", 160}, {"bCardCount", 163}, {"bCardData", 166}, {"bChunTian", 169},
                            {"bFanChun", 170}, {"bDaoPai", 171}, {"bShowPrizes", 174}}},
    {"CMD_S_StatusFree", 64, {{"lTurnScore", 0}, {"lCollectScore", 24}, {"lCellScore", 48}, {"cbSetCellStatus", 52},
                              {"cbMatchWinCount", 53}, {"cbMatchPrizesCount3", 54}, {"cbMatchPrizesCount5", 56},
                              {"cbMatchPrizesCount7", 58}, {"cbMatchPrizesCount9", 60}, {"cbMatchPrizesCount11", 62}}},
    {"CMD_S_StatusScore", 137, {{"lTurnScore", 0}, {"lCollectScore", 24}, {"lCellScore", 48}, {"wCurrentUser", 52},
                                {"m_byFirstUser", 54}, {"m_byNextUser", 55}, {"bLandScore", 56}, {"cbMatchWinCount", 57},
                                {"cbMatchPrizesCount3", 58}, {"cbMatchPrizesCount5", 60}, {"cbMatchPrizesCount7", 62},
                                {"cbMatchPrizesCount9", 64}, {"cbMatchPrizesCount11", 66}, {"bScoreInfo", 68},
                                {"bCardData", 71}, {"bUserTrustee", 131}, {"bKanPai", 134}}},
    {"CMD_S_StatusPlay", 169, {{"lTurnScore", 0}, {"lCollectScore", 24}, {"wLandUser", 48}, {"wBombTime", 50},
                               {"lCellScore", 52}, {"wLastOutUser", 56}, {"wCurrentUser", 58}, {"bLandScore", 60},
                               {"cbMatchWinCount", 61}, {"cbMatchPrizesCount3", 62}, {"cbMatchPrizesCount5", 64},
                               {"cbMatchPrizesCount7", 66}, {"cbMatchPrizesCount9", 68}, {"cbMatchPrizesCount11", 70},
                               {"bAndroidUser", 72}, {"bBackCard", 73}, {"bCardData", 76}, {"bCardCount", 136},
                               {"bTurnCardCount", 139}, {"bTurnCardData", 140}, {"bUserTrustee", 160},
                               {"bSysOpt", 163}, {"bScoreInfo", 166}}},
};

// Offsets inside arrays and nested records that the protocol names.
struct PathAt {
    // Looked up with Get, which throws on an unknown name, so a misspelt one ends the test instead
    // of being passed over.
    const char* structure;
    // A dot steps into a nested record and [i] picks an array element, counted from 0.
    const char* path;
    std::size_t offset;
};
// These offsets follow from the tables above. serverPlayerData starts at 40 and one
// stServerPlayerData has 50 bytes, so element 5 is at 40 + 5 * 50 = 290; stopTime at 36 plus
// wMilliseconds at 14 gives 50; init_pos[4].y is 4 points of 8 bytes plus 4, which is 36. A wrong
// element size or nested base shows up here even when the outer offsets are right.
const std::vector<PathAt> kPaths = {
    {"CMD_SC_GAME_FREE", "serverPlayerData[5]", 290},
    {"DB_3D_SC_User_Prop", "stopTime.wMilliseconds", 50},
    {"tagUserInfoHead", "UserScoreInfo.lPrizes", 73},
    {"tagCMD_S_EndScore", "his_score.iTotalScore[1]", 212},
    {"CMD_S_FishTrace", "init_pos[4].y", 36},
};

// Looks the structure up by name, compares its size, then goes through its named fields in step
// with the table. It returns void because a failed ASSERT_ leaves the function by a bare return;
// that ends the check of this structure alone and the caller goes on to the next.
void CheckAgainst(const Expected& e) {
    SCOPED_TRACE(e.structure);
    std::string why;
    const StructLayout* l = Catalog::Instance().Find(e.structure, &why);
    ASSERT_NE(l, nullptr) << why;
    EXPECT_EQ(l->Size(), e.size);
    std::vector<const net::Field*> named;   // filler bytes have no name and no table row
    for (const net::Field& f : l->Fields())
        if (f.type != FieldType::Padding) named.push_back(&f);
    // Must be an ASSERT: the loop below indexes named by the table's length and would read past
    // its end if the layout had fewer fields.
    ASSERT_EQ(named.size(), e.fields.size());
    for (std::size_t i = 0; i < e.fields.size(); ++i) {
        // Compared position by position, so two fields in the wrong order fail here even when
        // their offsets are kNotGiven.
        EXPECT_EQ(named[i]->name, e.fields[i].name);
        if (e.fields[i].offset != kNotGiven) {
            EXPECT_EQ(named[i]->offset, static_cast<std::size_t>(e.fields[i].offset)) << e.fields[i].name;
        }
    }
}

}  // namespace

// Runs in both directions: every table row must be found in the catalog and match, and every
// layout in the catalog must have a row. A structure added to the catalog therefore fails this
// test until its size and fields are entered here.
TEST(Catalog, EveryStructureMatchesItsTable) {
    // Names that have a row in one of the two tables. An entry in kPaths adds nothing to it, so it
    // does not count as coverage. The names are plain ones, because the reverse check at the end
    // asks for l->Name().
    std::set<std::string> checked;
    for (const Expected& e : kTables) {
        CheckAgainst(e);
        // Recorded even if CheckAgainst failed, so a mismatch is reported there and not a second
        // time as a missing row.
        checked.insert(e.structure);
    }
    for (const Expected& e : kFieldwise) {
        CheckAgainst(e);
        checked.insert(e.structure);
    }
    // Here the layout has to add up nested bases and element sizes, where CheckAgainst reads the
    // stored offset of each outer field.
    for (const PathAt& p : kPaths) EXPECT_EQ(Catalog::Instance().Get(p.structure).OffsetOf(p.path), p.offset) << p.path;
    // Nothing in the catalog escapes the tables above.
    for (const auto& ns : Catalog::Instance().Namespaces())
        for (const auto& l : ns->layouts.All()) EXPECT_TRUE(checked.count(l->Name())) << ns->name << "." << l->Name();
}

namespace {

// A value for every field, each different from its neighbours (so a swapped or overlapping
// field cannot decode back to the same record).
Value Distinct(const StructLayout& l, std::uint64_t& n);

// Makes the value for one element of a field. n is shared by reference through the whole
// structure, nested records included, and grows with each element, so the position of an element
// decides its value. This function and Distinct call each other, hence the declaration ahead of
// both.
Value DistinctElement(const net::Field& f, std::uint64_t& n) {
    // Counting before use makes the first n 1. With 0 the product below would be 0, and the first
    // integer would look the same as memory that was never written.
    ++n;
    // Adding 1 to n adds the constant to the product, with unsigned wrap-around, and so moves its
    // top byte by 0x9E or 0x9F: consecutive integers differ even in one-byte fields. Narrow types
    // take the top bits for this reason. For n = 1 the top byte is 0x9E = 158, for n = 2 it is
    // 0x3C = 60.
    const std::uint64_t mix = n * 0x9E3779B97F4A7C15ull;
    auto fit = [](std::string s, std::size_t cap) { return s.substr(0, std::min(s.size(), cap)); };
    switch (f.type) {
        case FieldType::U8: return Value::UInt(mix >> 56);
        case FieldType::U16: return Value::UInt(mix >> 48);
        case FieldType::U32: return Value::UInt(mix >> 32);
        case FieldType::U64: return Value::UInt(mix);
        // The cast brings the value into the field's range, because the decoded one is compared
        // with it as it stands. n = 1 gives the byte 0x9E, which is -98 here, so the handling of
        // the sign is tested too.
        case FieldType::I8: return Value::Int(static_cast<std::int8_t>(mix >> 56));
        case FieldType::I16: return Value::Int(static_cast<std::int16_t>(mix >> 48));
        case FieldType::I32: return Value::Int(static_cast<std::int32_t>(mix >> 32));
        case FieldType::I64: return Value::Int(static_cast<std::int64_t>(mix));
        // A quarter has an exact binary form and n stays small, so the value goes through 32 bits
        // without rounding and can be compared for equality. Something like n + 0.1 would come
        // back changed.
        case FieldType::F32: return Value::Float(static_cast<double>(n) + 0.25);
        case FieldType::F64: return Value::Float(-static_cast<double>(n) - 0.125);
        // Only two values exist, so they alternate: odd n is true, and consecutive flags differ.
        case FieldType::Bool32: return Value::Bool(n % 2 == 1);
        // The nested record goes on with the same n, so two records in one array are built from
        // different numbers.
        case FieldType::Struct: return Distinct(*f.nested, n);
        case FieldType::TextUtf16: {
            // ASCII and one CJK character (one UTF-16 unit, three UTF-8 bytes) when there is room.
            const std::size_t units = f.width / 2;
            // width is in bytes and a UTF-16 unit takes two, so units is the room in the field. At
            // n = 12 a field of two units gets t1, and a field of 32 units gets t12 and the extra
            // character.
            std::string s = fit("t" + std::to_string(n), units);
            // s is still plain ASCII here, so its byte count equals its count of UTF-16 units and
            // the two can be compared. A text may fill the field to its last unit, with no room
            // left for a terminator.
            if (s.size() < units) s += "\xe4\xb8\xad";
            return Value::Text(s);
        }
        case FieldType::TextUtf8:
        // One byte per character, so the cut at the field's width cannot split one. A text longer
        // than the field is shortened before it is sent, since the lost tail could not come back
        // from Decode.
        case FieldType::TextBytes: return Value::Text(fit("s" + std::to_string(n) + "-text", f.width));
        case FieldType::Bytes: {
            std::string b(f.width, '\0');
            // Successive bytes differ by 31: n = 5 gives 5, 36, 67 and so on. 31 is odd, so the
            // sequence takes all 256 values before it repeats; a field of 256 bytes or more
            // therefore holds zero bytes and bytes above 0x7F, and these must survive as well.
            for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>((n + i * 31) & 0xFF);
            return Value::Text(b);
        }
        // A pointer slot carries no value here, so the empty one is both what is sent and what
        // Decode must give back.
        case FieldType::PointerSlot: return Value();
        case FieldType::CountedBytes: {
            Value::Items items;
            // The <= keeps at least one item: n = 17 gives 1 item and n = 16 gives 17, so the
            // length varies with n as well as the contents.
            for (std::uint64_t i = 0; i <= n % 17; ++i) items.push_back(Value::UInt((n + i) & 0xFF));
            return Value::Array(std::move(items));
        }
        case FieldType::Padding: return Value();
    }
    return Value();
}

// Builds a record with an entry for each named field, in layout order, and carries n on from
// wherever the caller left it.
Value Distinct(const StructLayout& l, std::uint64_t& n) {
    Value r = Value::Record();
    for (const net::Field& f : l.Fields()) {
        // Filler has no name to be stored under, and the record sent is later compared whole with
        // the decoded one, which is expected to have no entry for it.
        if (f.type == FieldType::Padding) continue;
        if (f.IsArray()) {
            Value::Items items;
            for (std::uint32_t i = 0; i < f.count; ++i) items.push_back(DistinctElement(f, n));
            r.Set(f.name, Value::Array(std::move(items)));
        } else {
            r.Set(f.name, DistinctElement(f, n));
        }
    }
    return r;
}

}  // namespace

// Encodes a made-up record, decodes the bytes and encodes again, for each layout. The values are
// made from the layout itself, so this cannot notice a wrong offset that is used both ways; the
// comparison with the typed tables above does that.
TEST(Catalog, EveryStructureRoundTripsDistinctValues) {
    std::size_t structures = 0;
    for (const auto& ns : Catalog::Instance().Namespaces()) {
        for (const auto& l : ns->layouts.All()) {
            // Qualified with the namespace, since the walk covers all of them and the plain name
            // would not say which one holds the failing layout.
            SCOPED_TRACE(ns->name + "." + l->Name());
            // Starting again for each structure makes its values independent of the catalog's
            // order, so a failure repeats with the same numbers when other structures are added.
            std::uint64_t n = 0;
            const Value v = Distinct(*l, n);
            const std::vector<std::uint8_t> bytes = l->Encode(v);
            // Without a fixed size the length depends on the value, so there the consumed count
            // below is the check on length.
            if (l->IsFixedSize()) {
                EXPECT_EQ(bytes.size(), l->Size());
            }
            std::size_t consumed = 0;
            const Value back = l->Decode(bytes, {}, &consumed);
            // Decode has to use up exactly what Encode wrote: a smaller count would mean that
            // bytes were left unread.
            EXPECT_EQ(consumed, bytes.size());
            EXPECT_TRUE(back == v) << "sent " << v.ToString() << "\ngot  " << back.ToString();
            // Encoding the decoded record again also covers bytes that have no entry in it, such
            // as filler: they must come out the same each time.
            EXPECT_EQ(l->Encode(back), bytes);
            ++structures;
        }
    }
    EXPECT_GT(structures, 100u);   // the catalog really was walked
}

TEST(Catalog, QualifiedAndAmbiguousNames) {
    const Catalog& c = Catalog::Instance();
    // Addresses are compared, so both spellings must lead to the one stored layout and not to an
    // equal copy.
    EXPECT_EQ(&c.Get("CMD_ShowHand.tagCMD_C_OPT"), &c.Get("tagCMD_C_OPT"));
    std::string why;
    // A qualified name is looked for in its own namespace alone. CMD_ShowHand does have this
    // structure, as the lookup above shows, but a search under CMD_Fish must not fall back to it.
    EXPECT_EQ(c.Find("CMD_Fish.tagCMD_C_OPT", &why), nullptr);
    EXPECT_NE(why.find("unknown structure"), std::string::npos);
    // Get throws where Find returns null, so its result can be used as a reference without a
    // check.
    EXPECT_THROW(c.Get("NoSuchThing"), net::LayoutError);
    EXPECT_EQ(c.NamespaceOf(c.Get("CMD_S_StatusPlay"))->name, "CMD_DouDiZhu");
    // Each game keeps its own values under a shared name.
    EXPECT_EQ(c.FindNamespace("CMD_BlackJack")->constants["GAME_PLAYER"], Value::Int(5));
    EXPECT_EQ(c.FindNamespace("CMD_DouDiZhu")->constants["GAME_PLAYER"], Value::Int(3));
    EXPECT_EQ(c.FindNamespace("CMD_DouDiZhu")->constants["GS_WK_PLAYING"], Value::Int(101));
    EXPECT_EQ(c.FindNamespace("CMD_BlackJack")->constants["GS_WK_PLAYING"], Value::Int(100));
    // Here the constant sits inside its enumeration's record, while CMD_BlackJack below has the
    // same name at the top level with another value, 2 instead of 1.
    EXPECT_EQ(c.FindNamespace("CMD_ShowHand")->constants["SET_CELL_STATUS"]["SETCELL_ALLOW"], Value::Int(1));
    EXPECT_EQ(c.FindNamespace("CMD_BlackJack")->constants["SETCELL_ALLOW"], Value::Int(2));
    EXPECT_EQ(c.FindNamespace("CMD_BlackJack")->constants["C_LOST_RATE_DRAGON"], Value::Float(1.5));
    EXPECT_EQ(c.FindNamespace("CMD_BlackJack")->constants["enPlayerWin"]["E_PLAYER_WIN_NULL"], Value::Int(-1));
    // 4294967295 is 2^32 - 1, too large for a signed 32-bit number, so it is kept as an unsigned
    // value.
    EXPECT_EQ(c.FindNamespace("GlobalDef")->constants["INVALID_DWORD"], Value::UInt(4294967295u));
    // The number in the name is one higher than the value, 40 against 39, so it cannot be used as
    // the fish kind directly.
    EXPECT_EQ(c.FindNamespace("CMD_Fish")->constants["FishKind"]["FISH_KIND_40"], Value::Int(39));
    const Value& lines = c.FindNamespace("CMD_Shuihuzhuan")->constants["C_IMG_LIST"];
    // Line 4 runs top-left, middle, bottom-centre, middle, top-right.
    EXPECT_EQ(lines[3], Value::Array({Value::UInt(0), Value::UInt(6), Value::UInt(12), Value::UInt(8), Value::UInt(4)}));
    // The text is compared byte by byte as UTF-8, so this source file has to be compiled as UTF-8.
    EXPECT_EQ(c.FindNamespace("CMD_Shuihuzhuan")->constants["C_IMG_TEXT"][9], Value::Text("退出"));
}
