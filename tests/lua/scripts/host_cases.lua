-- The host's libraries and the require path.
local T = require("testlib")
local C = {}

function C.native_modules_present()
  T.eq(type(bit), "table", "bit"); T.eq(bit.band(0xF0, 0x3C), 0x30, "bit.band")
  T.eq(bit.lshift(1, 31), -2147483648, "bit is 32-bit signed")
  local cjson = require("cjson")
  T.eq(cjson.decode('{"a":[1,2]}').a[2], 2, "cjson decode")
  T.eq(cjson.encode({1, 2}), "[1,2]", "cjson encode")
  T.eq(type(lpeg), "table", "lpeg global")
  local digits = lpeg.C(lpeg.R("09") ^ 1)
  T.eq(lpeg.match(digits, "123abc"), "123", "lpeg match")
  local socket = require("socket.core")
  T.eq(type(socket.gettime()), "number", "socket.gettime")
  T.eq(type(pb.encode), "function", "pb")
  T.eq(type(jit), "table", "jit")
end

function C.require_reads_the_source()
  local m = require("modules.sub.thing")
  T.eq(m.answer, 42, "module value")
  T.eq(require("modules/sub/thing.lua") ~= nil, true, "slash form with .lua")
  T.raises(function() require("modules.none") end, "no script 'modules/none.lua'")
end

function C.disk_is_not_searched()
  T.raises(function() require("socket") end, "no script 'socket.lua'")
end

return C
