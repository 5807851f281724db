-- Util's image side as scripts call it: image files below Util.DataPath, textures and sprites
-- from PNG and JPEG bytes (Test.Png() is a 3x2 PNG, Test.Jpg() the same image as JPEG).
local T = require("testlib")
local U = AppFramework.Util
local C = {}

local function sig(bytes) return bytes:sub(1, 4) end

function C.files()
  U.SaveFile("photos/", "raw.bin", "a\0b")
  local ok, bytes = U.LoadImage("photos/", "raw.bin")
  T.eq(ok, true, "LoadImage found"); T.eq(bytes, "a\0b", "bytes back, NUL kept")
  U.SaveFile("photos/", "raw.bin", "new")
  T.eq(select(2, U.LoadImage("photos/", "raw.bin")), "new", "replaced")
  local missing, nothing = U.LoadImage("photos/", "none.png")
  T.eq(missing, false, "missing file"); T.eq(nothing, nil, "no bytes")
  T.raises(function() U.SaveFile("../", "escape.bin", "x") end, "Util.SaveFile", "below the data folder")
  T.raises(function() U.LoadImage("/etc/", "passwd") end, "Util.LoadImage", "below the data folder")
  local tex = U.BytesToTexture2D(1, 1, Test.Png())
  U.SaveImage("img/", "a.png", tex); U.SaveImage("img/", "b.jpg", tex); U.SaveImage("img/", "c.jpeg", tex)
  T.eq(sig(select(2, U.LoadImage("img/", "a.png"))), "\137PNG", "png by name")
  T.eq(sig(select(2, U.LoadImage("img/", "b.jpg"))):sub(1, 2), "\255\216", "jpg by name")
  T.eq(U.LoadImage("img/", "c.jpeg"), false, "the four-letter jpeg form saves nothing")
  U.SaveImagePng("img/", "d.bin", tex); U.SaveImageJpg("img/", "e.bin", tex)
  T.eq(sig(select(2, U.LoadImage("img/", "d.bin"))), "\137PNG", "SaveImagePng ignores the name")
  T.eq(sig(select(2, U.LoadImage("img/", "e.bin"))):sub(1, 2), "\255\216", "SaveImageJpg ignores the name")
end

function C.textures_and_sprites()
  local tex = U.BytesToTexture2D(16, 16, Test.Png())
  T.eq(tex.width, 3, "decoded width applies"); T.eq(tex.height, 2, "decoded height applies")
  T.eq(tex.format, 5, "ARGB32")
  T.near(tex:GetPixel(0, 1).r, 1, 1e-6, "top-left pixel is red (rows bottom to top)")
  local jpg = U.BytesToTexture2D(1, 1, Test.Jpg())
  T.eq(jpg.width, 3, "jpeg decoded")
  local blank = U.BytesToTexture2D(8, 4, "not an image")
  T.eq(blank.width, 8, "blank texture kept on failure"); T.eq(blank.height, 4, "blank height")
  local cut = U.BytesToTexture2D(5, 5, Test.Png():sub(1, 40))
  T.eq(cut.width, 5, "truncated image: blank texture")
  T.raises(function() U.BytesToTexture2D(100000, 100000, Test.Png()) end, "Util.BytesToTexture2D", "out of range")
  T.raises(function() U.BytesToTexture2D(-1, 4, Test.Png()) end, "Util.BytesToTexture2D", "out of range")
  T.eq(U.Base64StringToTexture2D(1, 1, "a"), nil, "short Base64 text")
  T.eq(U.Base64StringToTexture2D(1, 1, U.Encode(Test.Png())).width, 3, "Base64 texture")
  T.raises(function() U.Base64StringToTexture2D(1, 1, "@@@@") end, "Util.Base64StringToTexture2D", "not Base64")
  local sprite = U.BytesToSprite(1, 1, Test.Png())
  T.eq(sprite.rect.width, 3, "sprite covers the texture"); T.eq(sprite.pivot.x, 0, "pivot bottom-left")
  T.eq(sprite.texture.height, 2, "sprite texture")
  T.eq(U.Base64StringToSprite(1, 1, ""), nil, "no texture, no sprite")
  local part = U.Texture2DToSprite(1, 0, 2, 1, tex)
  T.eq(part.rect.x, 1, "rect x"); T.eq(part.rect.width, 2, "rect width")
  T.eq(U.Texture2DToSprite(0, 0, 1, 1, nil), nil, "missing texture")
  T.raises(function() U.Texture2DToSprite(2, 0, 4, 1, tex) end, "Util.Texture2DToSprite")
  local qr = U.GenerateBarcode(100, 60, "text")
  T.eq(qr.width .. "x" .. qr.height, "100x60", "barcode texture of the asked size")
  T.eq(qr:GetPixel(0, 0).r, 1, "quiet zone is white")
  U.SaveToAlbum("a.png", tex); U.SaveToAlbum("b.bin", "bytes")
  U.SaveToAlbum("c.png", nil)  -- no texture: nothing
  T.raises(function() U.SaveToAlbum("../escape.png", "x") end, "Util.SaveToAlbum")
end

return C
