-- Entry module of the relay tests: the modules the relays call record what reached them.
calls = {}
function Main() end
local function name(o) return o and o.name or "nil" end
Fish = {
  OnHit = function(own, other) calls[#calls + 1] = "Fish.OnHit(" .. name(own) .. "," .. name(other) .. ")" end,
  OnStay2D = function(own, other) calls[#calls + 1] = "Fish.OnStay2D(" .. name(own) .. "," .. name(other) .. ")" end,
}
Languange = {
  GetLanguage = function(key) if key == "none" then return nil end return "[" .. key .. "]", "ignored" end,
}
