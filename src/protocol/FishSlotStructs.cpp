// The fishing game's (CMD_Fish) and the Water-Margin slot game's (CMD_Shuihuzhuan) command
// structures declared as data, with their constant tables. Structures the game reads or writes
// field by field are packing 1 here: "no gaps" is exactly that rule.
#include "protocol/CMD_Fish.h"
#include "protocol/CMD_Shuihuzhuan.h"
#include "protocol/Catalog.h"

namespace protocol::detail {

using namespace net::fields;
using net::Packing;

// Fills the catalog with two namespaces, one block each. The braces keep each using-directive and
// the local names ns and L apart. In both blocks a constant table goes into ns.constants first,
// then the layouts are added with their fields in wire order. With packing 1 a field's offset is
// the sum of the widths before it, so reordering, widening or dropping a field moves everything
// behind it.
void DeclareFishSlot(Catalog& c) {
    // ---- CMD_Fish -----------------------------------------------------------------------------
    {
        ProtoNamespace& ns = c.AddNamespace("CMD_Fish");
        using namespace CMD_Fish;
        // The list macros stand without commas between them because each expansion must bring its
        // own. The four enumerations become tables inside the same constant table.
        ns.constants = ConstTable({
            QB_CMD_FISH_CONSTANTS(QB_PROTO_ENTRY)
            QB_PROTO_ENUM_TABLE(TraceType, QB_ENUM_TraceType)
            QB_PROTO_ENUM_TABLE(SceneKind, QB_ENUM_SceneKind)
            QB_PROTO_ENUM_TABLE(FishKind, QB_ENUM_FishKind)
            QB_PROTO_ENUM_TABLE(BulletKind, QB_ENUM_BulletKind)
        });
        // Length of the five per-fish arrays in CMD_S_GameConfig. One more kind adds 5 * 4 = 20
        // bytes there and moves bullet_speed and net_radius back by as much.
        constexpr std::uint32_t kFish = static_cast<std::uint32_t>(FishKind::FISH_KIND_COUNT);
        // Length of the two per-bullet arrays at the end of CMD_S_GameConfig, 8 bytes for each
        // kind.
        constexpr std::uint32_t kBullet = static_cast<std::uint32_t>(BulletKind::BULLET_KIND_COUNT);
        auto& L = ns.layouts;

        // Laid out by packing.
        L.Add("FPoint", Packing::One, {f32("x"), f32("y")});
        L.Add("CMD_C_ExchangeFishScore", Packing::One, {u16("wUnk"), u8("increase")});
        // 4+4+4+2+4+4 = 22 bytes. bullet_mulriple starts at 14, which is not a multiple of 4, so
        // natural packing would shift it.
        L.Add("CMD_C_UserFire", Packing::One, {
            u32("wUnkTime"), i32("bullet_kind"), f32("angle"), u16("wUnkFireCode"), i32("bullet_mulriple"),
            i32("lock_fishid")});
        L.Add("CMD_C_CatchFish", Packing::One, {
            u16("chair_id"), i32("fish_id"), u16("wUnkCatchFishCode"), i32("iKillMulriple"), i32("bullet_kind"),
            i32("bullet_id"), i32("bullet_mulriple")});
        L.Add("CMD_C_HitFishLK", Packing::One, {u16("wUnk"), i32("fish_id")});
        L.Add("CMD_C_AndroidBulletMul", Packing::One, {u16("chair_id"), i32("bullet_id"), i32("bullet_mulriple"), i32("bullet_kind")});
        L.Add("CMD_S_ExchangeFishScore", Packing::One, {u16("wChairID"), i64("swap_fish_score"), i64("fish_score_")});
        // The field order differs from CMD_C_UserFire: bullet_kind comes first here, and angle
        // follows three u16 fields at offset 14. The two records cannot share a layout.
        L.Add("CMD_S_UserFire", Packing::One, {
            i32("bullet_kind"), i32("bullet_id"), u16("chair_id"), u16("android_chairid"), u16("wUnk"), f32("angle"),
            i32("bullet_mulriple"), i32("lock_fishid"), i64("llHaveScore")});
        // 2+4+2+4+1+8 = 21 bytes. The single byte bullet_ion puts the 64-bit fish_score at the odd
        // offset 13.
        L.Add("CMD_S_CatchFish", Packing::One, {
            u16("chair_id"), i32("fish_id"), u16("wUnk"), i32("fish_kind"), u8("bullet_ion"), i64("fish_score")});
        L.Add("CMD_S_BulletIonTimeout", Packing::One, {u16("chair_id")});
        L.Add("CMD_S_CatchSweepFish", Packing::One, {u16("chair_id"), u16("wUnk"), i32("fish_id")});
        L.Add("CMD_S_HitFishLK", Packing::One, {u16("chair_id"), i32("fish_id"), i32("fish_mulriple")});
        L.Add("CMD_S_SetScoreSame", Packing::One, {u16("wChairID"), i64("fishScore")});

        // Read by their constructors (server to client).
        L.Add("CMD_S_GameStatus", Packing::One, {
            u32("game_version"), i64("fish_score").Array(iPlayerCount), i64("exchange_fish_score").Array(iPlayerCount)});
        // Seven i32 and one u16 make a fixed head of 30 bytes, so fish_multiple starts at 30. The
        // whole record is 30 + 20 * kFish + 8 * kBullet bytes.
        L.Add("CMD_S_GameConfig", Packing::One, {
            i32("exchange_ratio_userscore"), i32("exchange_ratio_fishscore"), i32("exchange_count"),
            i32("min_bullet_multiple"), i32("max_bullet_multiple"), i32("bomb_range_width"), i32("bomb_range_height"),
            u16("wUnk"), i32("fish_multiple").Array(kFish), i32("fish_speed").Array(kFish),
            i32("fish_bounding_box_width").Array(kFish), i32("fish_bounding_box_height").Array(kFish),
            i32("fish_hit_radius").Array(kFish), i32("bullet_speed").Array(kBullet), i32("net_radius").Array(kBullet)});
        // The five FPoint records take 5 * 8 = 40 bytes whatever init_count says. wUnk is
        // therefore at 40, init_count at 42, and the record is 58 bytes long.
        L.Add("CMD_S_FishTrace", Packing::One, {
            record("init_pos", "FPoint").Array(5), u16("wUnk"), i32("init_count"), i32("fish_kind"), i32("fish_id"),
            i32("trace_type")});
        // Both arrays have a fixed length of 300, so the record is 8 + 1200 + 1200 = 2408 bytes
        // and fish_id starts at 1208 for any fish_count.
        L.Add("CMD_S_SwitchScene", Packing::One, {
            i32("scene_kind"), i32("fish_count"), i32("fish_kind").Array(300), i32("fish_id").Array(300)});
        // No count field travels with the ids, unlike CMD_C_CatchSweepFish with its
        // catch_fish_count.
        L.Add("CMD_S_CatchSweepFishResult", Packing::One, {
            u16("chair_id"), i32("fish_id"), i64("fish_score"), i32("catch_fish_id").Array(300)});

        // Written by GetBytes (client to server): always all 300 ids, zeros behind the given ones.
        L.Add("CMD_C_CatchSweepFish", Packing::One, {
            u16("chair_id"), i32("fish_id"), u16("wUnk"), i32("catch_fish_count"), i32("catch_fish_id").Array(300)});
    }

    // ---- CMD_Shuihuzhuan ----------------------------------------------------------------------
    {
        ProtoNamespace& ns = c.AddNamespace("CMD_Shuihuzhuan");
        using namespace CMD_Shuihuzhuan;
        // C_IMG_LIST is two-dimensional, so each line becomes an array value of its own and the
        // constant an array of arrays. The collected lines are moved into the table below and must
        // not be used after that.
        net::Value::Items lines;
        for (const auto& line : C_IMG_LIST) lines.push_back(ConstArray(line));
        ns.constants = ConstTable({
            QB_CMD_SHUIHUZHUAN_CONSTANTS(QB_PROTO_ENTRY)
            ConstEntry("C_IMG_TEXT", ConstArray(C_IMG_TEXT)),
            ConstEntry("C_BIG_OR_SMA_TEXT", ConstArray(C_BIG_OR_SMA_TEXT)),
            ConstEntry("C_IMG_LIST", net::Value::Array(std::move(lines))),
            ConstEntry("C_MARY_IMG", ConstArray(C_MARY_IMG)),
        });
        auto& L = ns.layouts;

        // Written by GetBytes (client to server).
        L.Add("CMD_CS_CHIP", Packing::One, {u8("byLine"), u8("byBetIndex"), u8("bHelp1").Array(2)});
        // bHelp1 fills the record up to four bytes, as in the neighbouring requests.
        L.Add("CMD_CS_TIME_OR_GET", Packing::One, {u8("bTime"), u8("bHelp1").Array(3)});
        L.Add("CMD_CS_BIG_OR_SMA", Packing::One, {u8("byTime"), u8("bHelp1").Array(3)});
        // Read by their constructors (server to client).
        L.Add("CMD_SC_GAME_SCENE", Packing::One, {
            u32("dwBetList").Array(D_BET_INDEX_COUNT), u8("byGameState"), u8("byLine"), u8("byBetIndex"),
            u8("byImg").Array(D_ROW_COUNT * D_COL_COUNT), u8("byMaryCount"), u8("byPrizeImg").Array(D_MARY_PRIZE_COUNT),
            u8("byStopIndex"), i32("iWinScore"), u8("byHisBigSma").Array(D_HIS_COUNT)});
        // The grids are flat byte arrays of rows times columns. Changing one of the D_ counts
        // moves iWinScore.
        L.Add("CMD_SC_MAIN_RESULT", Packing::One, {
            u8("byImg").Array(D_ROW_COUNT * D_COL_COUNT), u8("byLineType").Array(D_LINE_COUNT * D_COL_COUNT),
            u8("byMaryCount"), u8("bHelp1").Array(3), i32("iWinScore")});
        L.Add("CMD_SC_MARY_RESULT", Packing::One, {
            u8("byPrizeImg").Array(D_MARY_PRIZE_COUNT), u8("byMaryCount"), u8("byStopIndex"), u8("bHelp1").Array(2),
            i32("iWinScore")});
        // 1+1+2 bytes put iWinScore at offset 4 of an 8-byte record.
        L.Add("CMD_SC_BIG_OR_SMA_RESULT", Packing::One, {u8("byPoint1"), u8("byPoint2"), u8("bHelp1").Array(2), i32("iWinScore")});
        // A single i32 has no gap under either packing, so this is 4 bytes as well.
        L.Add("CMD_SC_GET", Packing::Natural, {i32("iWinScore")});
    }
}

}  // namespace protocol::detail
