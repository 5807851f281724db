-- Scripts that misuse the bindings on purpose: wrong argument types, a missing or foreign self,
-- closed buffers, huge counts and self-referencing tables. Every one must come back as a Lua
-- error naming the call (never a crash, never a silent success); the host stays usable.
local C = {}

local function refused(f, ...)
    local ok, err = pcall(f, ...)
    assert(not ok, "expected an error")
    assert(type(err) == "string" and #err > 0, "error is a message: " .. tostring(err))
    return err
end

local function names(err, text)
    assert(string.find(err, text, 1, true), "error '" .. err .. "' does not name '" .. text .. "'")
end

function C.wrong_argument_types()
    local b = ByteBuffer.New()
    names(refused(b.WriteInt, b, "seven"), "ByteBuffer.WriteInt")
    names(refused(b.WriteInt, b, {}), "ByteBuffer.WriteInt")
    names(refused(b.WriteInt, b, 0 / 0), "ByteBuffer.WriteInt")
    names(refused(b.WriteShort, b, 65536), "ByteBuffer.WriteShort")
    names(refused(b.WriteBytes, b, function() end), "ByteBuffer.WriteBytes")
    names(refused(ByteBuffer.New, {}), "ByteBuffer")
    names(refused(Wire.encode, 42, {}), "Wire.encode")
    names(refused(Wire.encode, "CMD_GR_UserStatus", "not a table"), "Wire.encode")
    names(refused(Wire.decode, "CMD_GR_UserStatus", {}), "Wire.decode")
    names(refused(Wire.encode, "CMD_GR_UserStatus", { wTableID = "x" }), "Wire.encode")
    names(refused(Wire.encode, "CMD_GR_UserStatus", { wTableID = 1.5 }), "Wire.encode")
    names(refused(Wire.encode, "no such structure", {}), "Wire.encode")
    names(refused(pb.encode, {}, {}), "pb.encode")
    names(refused(pb.decode, "x", 5), "pb.decode")
end

function C.missing_or_foreign_self()
    local b = ByteBuffer.New()
    names(refused(b.WriteInt, nil, 1), "ByteBuffer.WriteInt")
    names(refused(b.ReadInt), "ByteBuffer.ReadInt")
    names(refused(b.ReadInt, 12), "ByteBuffer.ReadInt")
    names(refused(b.ReadInt, {}), "ByteBuffer.ReadInt")
    names(refused(b.ReadInt, Package.New(1)), "ByteBuffer.ReadInt")
    local p = Package.New(3)
    refused(function() p.wMainCmdID = "x" end)
    refused(function() p.buffer = p end)
    refused(function() return Package.New("a", "b", "c", "d", "e") end)
end

function C.closed_and_wrong_direction_buffers()
    local w = ByteBuffer.New()
    w:WriteInt(5)
    w:Close()
    names(refused(w.WriteInt, w, 1), "closed")
    names(refused(w.ToBytes, w), "closed")
    w:Close()  -- closing twice is harmless
    local r = ByteBuffer.New("\1\0\0\0")
    names(refused(r.WriteInt, r, 1), "ByteBuffer.WriteInt")
    r:Close()
    names(refused(r.ReadInt, r), "closed")
    names(refused(function() return ByteBuffer.New():ReadByte() end), "ByteBuffer.ReadByte")
end

function C.huge_and_negative_counts()
    local r = ByteBuffer.New("\1\0\0\0\2\0\0\0")
    for _, n in ipairs({ -1, 3, 9, 2 ^ 31 - 1, 2 ^ 31, 2 ^ 40, 1e300, 1 / 0, -1 / 0, 0 / 0 }) do
        refused(r.ReadInts, r, n)
        refused(r.ReadInt64s, r, n)
        refused(r.ReadUInt32s, r, n)
        if n ~= 3 then
            refused(r.ReadString, r, n)
            refused(r.ReadBytes, r, n)
        end
    end
    assert(r:ReadInt() == 1, "failed reads consumed nothing")
    local w = ByteBuffer.New()
    refused(w.WriteBytes, w, 2 ^ 32, "x")
    refused(w.WriteBytes, w, 2 ^ 31, "x")
    assert(#w:ToBytes() == 0, "a refused field wrote nothing")
    -- A length prefix claiming more than is there.
    local claim = ByteBuffer.New("\255\255ab")
    names(refused(claim.ReadString, claim), "past the end")
    names(refused(claim.ReadBytes, claim), "past the end")
end

function C.self_referencing_and_deep_tables()
    local cyc = {}
    cyc.UserScoreInfo = cyc
    names(refused(Wire.encode, "CMD_GR_UserScore", cyc), "Wire.encode")
    -- Recursion in a script that calls back into the bindings ends in a Lua error too.
    local function dive(n) return Wire.size("CMD_GR_UserStatus") + dive(n + 1) end
    refused(dive, 0)
end

function C.host_still_works()
    local b = ByteBuffer.New()
    b:WriteInt(-2)
    b:WriteString("ok")
    local r = ByteBuffer.New(b:ToBytes())
    assert(r:ReadInt() == -2 and r:ReadString() == "ok")
    assert(Wire.size("CMD_GR_UserStatus") == 12)
end

return C
