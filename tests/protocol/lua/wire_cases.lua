-- Script-level cases for the Wire codec: every structure round trips from distinct values, each
-- game's typical message, and the errors a script writer will meet.
local C = {}

local function deepEqual(a, b, path)
    path = path or "value"
    if type(a) ~= type(b) then error(path .. ": " .. type(a) .. " vs " .. type(b), 0) end
    if type(a) ~= "table" then
        if a ~= b then error(path .. ": " .. tostring(a) .. " vs " .. tostring(b), 0) end
        return
    end
    for k, v in pairs(a) do deepEqual(v, b[k], path .. "." .. tostring(k)) end
    for k in pairs(b) do
        if a[k] == nil then error(path .. "." .. tostring(k) .. ": missing on the left", 0) end
    end
end

local function expectError(pattern, f, ...)
    local ok, err = pcall(f, ...)
    assert(not ok, "expected an error matching " .. pattern)
    assert(string.find(err, pattern, 1, true), "error was: " .. tostring(err))
end

-- Distinct values for every field, guided by Wire.fields.
local ranges = { u8 = 256, i8 = 128, u16 = 65536, i16 = 32768, u32 = 4294967296, i32 = 2147483648,
                 u64 = 2 ^ 53, i64 = 2 ^ 53 }
local function distinct(name, n)
    local t = {}
    for _, f in ipairs(Wire.fields(name)) do
        local function one()
            n = n + 1
            local ty = f.type
            if ty == "struct" then
                local v
                v, n = distinct(f.struct, n)
                return v
            elseif ranges[ty] then
                local v = (n * 7919) % ranges[ty]
                if ty:sub(1, 1) == "i" and n % 2 == 0 then v = -v end
                return v
            elseif ty == "f32" or ty == "f64" then return n + 0.5
            elseif ty == "bool" then return n % 2 == 1
            elseif ty == "text16" then
                -- ASCII and one CJK character (one UTF-16 unit) when the field has room
                local units = math.floor(f.width / 2)
                local s = ("t" .. n):sub(1, units)
                if #s < units then s = s .. "中" end
                return s
            elseif ty == "text" or ty == "text8" then return ("s" .. n):sub(1, f.width)
            elseif ty == "bytes" then return string.rep(string.char(n % 256), f.width)
            elseif ty == "counted" then return { n % 256, (n + 1) % 256 }
            elseif ty == "pointer" then return nil
            end
            error("unknown field type " .. ty)
        end
        if f.count then
            local arr = {}
            for i = 1, f.count do arr[i] = one() end
            t[f.name] = arr
        else
            t[f.name] = one()
        end
    end
    return t, n
end

function C.every_structure_round_trips()
    local names = Wire.structures()
    assert(#names > 100, "only " .. #names .. " structures")
    for _, name in ipairs(names) do
        local t = distinct(name, 0)
        local bytes = Wire.encode(name, t)
        local size, fixed = Wire.size(name)
        if fixed then assert(#bytes == size, name .. ": " .. #bytes .. " bytes, expected " .. size) end
        local back, used = Wire.decode(name, bytes)
        assert(used == #bytes, name .. ": used " .. used .. " of " .. #bytes)
        local ok, err = pcall(deepEqual, t, back, name)
        assert(ok, err)
    end
end

function C.platform_user_status_and_score()
    local b = string.char(1, 0, 0, 0, 2, 0, 3, 0, 5, 0, 0, 0)
    local st = Wire.decode("CMD_GR_UserStatus", b)
    assert(st.dwUserID == 1 and st.wTableID == 2 and st.wChairID == 3)
    assert(st.cbUserStatus == Wire.const.CMD_Game.UserStatue_en.US_PLAY)
    expectError("CMD_GR_UserScore.UserScoreInfo.lPrizes", Wire.decode, "CMD_GR_UserScore", string.rep("\0", 43))
    local score = Wire.decode("CMD_GR_UserScore", string.rep("\1", 44))
    assert(score.UserScoreInfo.lPrizes == 0x01010101)
    local room = Wire.decode("CMD_3D_SC_GameRoom", string.rep("\0", 21) .. "房间" .. string.rep("\0", 32 - #"房间"))
    assert(room.sServerName == "房间")
    assert(Wire.const.CMD_Game.MDM_GR_USER == 2 and Wire.const.CMD_Game.SUB_GR_USER_STATUS == 101)
end

function C.platform_login_texts_are_utf16()
    local b = Wire.encode("CMD_3D_CS_Login", { szAccount = "ab", szPassword = "密" })
    assert(#b == 232)
    assert(b:sub(3, 6) == "a\0b\0")
    assert(b:byte(67) == 0xC6 and b:byte(68) == 0x5B)   -- U+5BC6
    expectError("CMD_3D_CS_Login.szAccount: text of 33 UTF-16 units", Wire.encode, "CMD_3D_CS_Login",
        { szAccount = string.rep("x", 33) })
    -- A script-encoded field is 8-bit by default, UTF-16 on request.
    assert(Wire.encode("CMD_3D_CS_Code", { szPhoneNum = "138" }):sub(1, 4) == "138\0")
    assert(Wire.encode("CMD_3D_CS_Code", { szPhoneNum = "138" }, { text = "utf16" }):sub(1, 6) == "1\0003\0008\0")
end

function C.fish_fire_with_the_deployment_code()
    local F = Wire.const.CMD_Fish
    local b = Wire.encode("CMD_C_UserFire", { wUnkTime = 1000, bullet_kind = F.BulletKind.BULLET_KIND_2_ION,
                                             angle = 1.5, wUnkFireCode = F.FIRE_CODE, bullet_mulriple = 10,
                                             lock_fishid = -1 })
    assert(#b == 22)
    local back = Wire.decode("CMD_C_UserFire", b)
    assert(back.angle == 1.5 and back.lock_fishid == -1 and back.bullet_kind == 5)
    local trace = Wire.decode("CMD_S_FishTrace", string.rep("\0", 58))
    assert(#trace.init_pos == 5 and trace.init_pos[5].x == 0)
    local sweep = Wire.encode("CMD_C_CatchSweepFish", { catch_fish_count = 2, catch_fish_id = { 7, 8 } })
    assert(#sweep == 1212)
end

function C.fish_scores_beyond_2_53_travel_as_strings()
    local b = Wire.encode("CMD_S_SetScoreSame", { wChairID = 1, fishScore = "9007199254740993" })
    local back = Wire.decode("CMD_S_SetScoreSame", b)
    assert(back.fishScore == "9007199254740993", tostring(back.fishScore))
    assert(Wire.decode("CMD_S_SetScoreSame", Wire.encode("CMD_S_SetScoreSame", { fishScore = -5 })).fishScore == -5)
end

function C.slot_chip_and_scene()
    local S = Wire.const.CMD_Shuihuzhuan
    assert(Wire.encode("CMD_CS_CHIP", { byLine = S.D_LINE_COUNT, byBetIndex = 2 }) == "\9\2\0\0")
    assert(S.C_IMG_LIST[4][3] == 12 and S.C_IMG_TEXT[10] == "退出")
    local scene = Wire.decode("CMD_SC_GAME_SCENE", string.char(50, 0, 0, 0) .. string.rep("\0", 74))
    assert(scene.dwBetList[1] == 50 and #scene.dwBetList == 10)
end

function C.blackjack_chip_list_and_free_scene()
    local list = Wire.decode("CMD_SC_CHIP_LIST", string.char(100, 0, 0, 0, 200, 0, 0, 0) .. string.rep("\0", 12))
    assert(#list.dwChip == 5 and list.dwChip[1] == 100 and list.dwChip[2] == 200)
    local free, used = Wire.decode("CMD_SC_GAME_FREE", string.rep("\0", 400))
    assert(used == 400 and #free.serverPlayerData == 6)
    assert(Wire.const.CMD_BlackJack.C_CHIP_GAME_GOLD[6] == 10000000)
    assert(Wire.const.CMD_BlackJack.GAME_PLAYER == 5 and Wire.const.CMD_DouDiZhu.GAME_PLAYER == 3)
end

function C.doudizhu_land_score_counts()
    local cards = {}
    for i = 1, 17 do cards[i] = i end
    local b = Wire.encode("CMD_S_LandScore", { wLSUser = 1, cbCardData = cards, cbBackCard = { 0x4E, 0x4F, 1 } })
    assert(#b == 3 + 2 + 17 + 2 + 3)
    local back = Wire.decode("CMD_S_LandScore", b)
    assert(#back.cbCardData == 17 and back.cbBackCard[2] == 0x4F)
    local out = Wire.encode("CMD_C_OutCard", { bCardCount = 2, bCardData = { 0x11, 0x21 } })
    assert(#out == 21 and out:byte(3) == 0x21)
end

function C.showhand_opt_is_eight_bytes()
    local H = Wire.const.CMD_ShowHand
    local b = Wire.encode("tagCMD_C_OPT", { iChip = 500, cbOptType = H.OPT_ADD })
    assert(b == string.char(0xF4, 1, 0, 0, 2, 0, 0, 0))
    assert(H.SET_CELL_STATUS.SETCELL_ALLOW == 1 and Wire.const.CMD_BlackJack.SETCELL_ALLOW == 2)
end

function C.refusals_name_structure_and_field()
    expectError("CMD_CS_CHIP.byLine: value 256 does not fit u8", Wire.encode, "CMD_CS_CHIP", { byLine = 256 })
    expectError("CMD_CS_CHIP.byLine: value 1.5 does not fit u8", Wire.encode, "CMD_CS_CHIP", { byLine = 1.5 })
    expectError("CMD_CS_CHIP.byLin: no such field in CMD_CS_CHIP", Wire.encode, "CMD_CS_CHIP", { byLin = 1 })
    expectError("CMD_CS_CHIP.bHelp1: 3 elements do not fit the 2-element array", Wire.encode, "CMD_CS_CHIP",
        { bHelp1 = { 1, 2, 3 } })
    expectError("CMD_C_OutCard.bCardData[2]: expected a number, got table", Wire.encode, "CMD_C_OutCard",
        { bCardData = { 1, {} } })
    expectError("unknown structure NoSuch", Wire.size, "NoSuch")
    expectError("offset 5 is past", Wire.decode, "CMD_CS_CHIP", "abc", { offset = 5 })
    expectError("options.text", Wire.encode, "CMD_CS_CHIP", {}, { text = "latin1" })
    -- lenient decoding reads missing bytes as zero
    local t = Wire.decode("CMD_GR_UserScore", "\1", { lenient = true })
    assert(t.lLoveliness == 1 and t.UserScoreInfo.lScore == 0)
end

function C.read_from_a_byte_buffer()
    local buf = ByteBuffer.New(string.char(7, 0, 0, 0, 9, 0, 0, 0) .. "tail")
    local t = Wire.read("CMD_3D_CS_GoldToPrize", buf)
    assert(t.dwGold == 7)
    assert(buf:ReadInt() == 9)
    local short = ByteBuffer.New("\1\2")
    expectError("CMD_3D_SC_Code.dwCode", Wire.read, "CMD_3D_SC_Code", short)
    assert(short:ReadByte() == 1, "a failed read consumes nothing")
end

function C.fields_and_zero()
    local f = Wire.fields("DB_3D_SC_User_Prop")
    assert(f[9].name == "startTime" and f[9].struct == "SYSTEMTIME" and f[9].offset == 20 and f[9].size == 16)
    local z = Wire.zero("CMD_C_OutCard")
    assert(z.bCardCount == 0 and #z.bCardData == 20)
    local names = Wire.structures("CMD_ShowHand")
    assert(names[1] == "CMD_ShowHand.tagCMD_C_OPT")
end

function C.game_data_manage()
    local G = GameFramework.GameDataManage
    assert(G.MessgeTime == 10 and G.UserID == 0 and G.UserPWD == nil and G.Address == "")
    assert(G.IsNewHand == true and G.gameIsOnline == false)
    G.UserID = 4242
    G.UserPWD = "secret"
    assert(G.New() ~= nil)
end

return C
