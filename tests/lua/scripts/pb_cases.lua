-- pb over a descriptor set loaded at run time (DESC is set by the C++ runner).
local T = require("testlib")
local C = {}

local function load()
  local ok, err = pb.load(DESC)
  assert(ok, err)
end

PLAYER = {
  id = "18446744073709551615", name = "Wu Song", pos = { x = -5, y = 1.5 }, kind = "KIND_FISH",
  path = { { x = 1 }, { x = 2, y = 0.25 } }, scores = { 3, 1, 2 },
  items = { sword = 1, axe = 2, bow = 3 }, blob = "\0\255\1", vip = true,
  balance = "-9007199254740993", phone = "555", friend = { name = "Lin Chong", id = 7 },
}

function C.round_trip()
  load()
  local bytes = pb.encode("demo.Player", PLAYER)
  local p = pb.decode("demo.Player", bytes)
  T.eq(p.id, "18446744073709551615", "uint64 max as decimal string")
  T.eq(p.balance, "-9007199254740993", "int64 beyond 2^53 exact")
  T.eq(p.name, "Wu Song", "string")
  T.eq(p.pos.x, -5, "sint64 small is a number"); T.eq(p.pos.y, 1.5, "double")
  T.eq(p.kind, "KIND_FISH", "enum name")
  T.eq(#p.path, 2, "repeated message"); T.eq(p.path[2].y, 0.25, "nested")
  T.eq(table.concat(p.scores, ","), "3,1,2", "packed repeated")
  T.eq(p.items.axe, 2, "map"); T.eq(p.items.bow, 3, "map")
  T.eq(p.blob, "\0\255\1", "bytes with NUL and 0xFF")
  T.eq(p.vip, true, "bool")
  T.eq(p.phone, "555", "oneof member"); T.eq(p.mail, nil, "other oneof member absent")
  T.eq(p.friend.name, "Lin Chong", "recursive message")
  T.eq(p.friend.vip, nil, "absent fields are left out")
  T.eq(pb.encode("demo.Player", PLAYER), bytes, "deterministic bytes")
  T.eq(pb.load(DESC), true, "loading the same set again")
end

function C.int64_extremes_round_trip()
  load()
  for _, v in ipairs({ "9223372036854775807", "-9223372036854775808" }) do
    local p = pb.decode("demo.Player", pb.encode("demo.Player", { balance = v }))
    T.eq(p.balance, v, "int64 extreme")
  end
  local p = pb.decode("demo.Player", pb.encode("demo.Player", { id = "18446744073709551615", scores = { 2147483647, -2147483648 } }))
  T.eq(p.scores[2], -2147483648, "int32 min")
  T.raises(function() pb.encode("demo.Player", { balance = "9223372036854775808" }) end, "integer string expected")
  T.raises(function() pb.encode("demo.Player", { scores = { "2147483648" } }) end, "out of range")
end

function C.errors()
  load()
  T.raises(function() pb.encode("demo.Nope", {}) end, "pb.encode", "unknown message type 'demo.Nope'")
  T.raises(function() pb.decode("demo.Nope", "") end, "pb.decode", "unknown message type")
  T.raises(function() pb.encode("demo.Player", { nick = 1 }) end, "unknown field 'nick' in message 'demo.Player'")
  T.raises(function() pb.encode("demo.Player", { name = 1 }) end, "demo.Player.name", "string expected")
  T.raises(function() pb.encode("demo.Player", { scores = { 1.5 } }) end, "fraction")
  T.raises(function() pb.encode("demo.Player", { scores = { 2^31 } }) end, "out of range")
  T.raises(function() pb.encode("demo.Player", { id = -1 }) end, "out of range")
  T.raises(function() pb.encode("demo.Player", { kind = "KIND_BIRD" }) end, "unknown enum value 'KIND_BIRD'")
  T.raises(function() pb.encode("demo.Player", { mail = "a", phone = "b" }) end, "of oneof 'contact' both set")
  T.raises(function() pb.decode("demo.Player", "\10\200") end, "invalid bytes")
  T.raises(function() pb.decode("demo.Player", "\255\255\255") end, "invalid bytes")
  local cyc = {}; cyc.friend = cyc
  T.raises(function() pb.encode("demo.Player", cyc) end, "nested deeper")
  local ok, err = pb.load("garbage")
  T.eq(ok, nil, "bad set"); T.eq(type(err), "string", "message")
end

function C.deep_nesting_refused()
  load()
  -- 100 nested "friend" fields: field 13, length-delimited
  local function varint(n)
    local s = ""
    while n >= 128 do s = s .. string.char(n % 128 + 128); n = math.floor(n / 128) end
    return s .. string.char(n)
  end
  local function nest(levels)
    local inner = ""
    for _ = 1, levels do inner = "\106" .. varint(#inner) .. inner end
    return inner
  end
  local ok = pb.decode("demo.Player", nest(60))
  T.eq(type(ok.friend), "table", "60 levels are fine")
  T.raises(function() pb.decode("demo.Player", nest(100)) end, "invalid bytes")
end

return C
