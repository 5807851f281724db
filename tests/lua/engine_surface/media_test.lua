-- Cameras, audio sources and clips, animators, textures and sprites from scripts.
local T = require("quorbel.test")

local go = GameObject("Media")
local src = go:AddComponent(AudioSource)
local clip = AudioClip.Create("beep", 0.5)
T.near(clip.length, 0.5, 1e-6, "clip length")
src.clip = clip
src.volume = 2
T.eq(src.volume, 1, "volume clamped")
src:Play()
T.ok(src.isPlaying, "playing")
T.seconds(0.6)
T.ok(not src.isPlaying, "a clip that is not looping stops by itself")
src.loop = true
src:Play()
T.seconds(1)
T.ok(src.isPlaying, "a looping clip goes on")
src:Stop()
T.raises(function() src:PlayOneShot(nil) end, "AudioSource.PlayOneShot", "the clip is nil")

local anim = go:AddComponent(Animation)
anim:AddClip("spin", 0.25)
T.ok(anim:Play("spin"), "Play a clip")
T.ok(anim:IsPlaying("spin"), "playing")
T.eq(anim:Play("nothing"), false, "an unknown clip does not play")

local animator = go:AddComponent(Animator)
T.eq(animator.layerCount, 0, "no controller: no layers")
T.raises(function() animator:GetCurrentAnimatorStateInfo(0) end, "Animator.GetCurrentAnimatorStateInfo", "out of range")

local tex = Texture2D(4, 2)
T.eq(tex.width, 4, "texture width")
tex:SetPixel(1, 1, Color(1, 0, 0, 1))
tex:Apply()
T.eq(tex:GetPixel(1, 1), Color(1, 0, 0, 1), "pixel read back")
local png = tex:EncodeToPNG()
local back = Texture2D(1, 1)
back:LoadImage(png)
T.eq(back.height, 2, "PNG round trip")
T.eq(back:LoadImage("not an image"), false, "not an image: false, the texture unchanged")
T.eq(back.width, 4, "unchanged")
T.raises(function() Texture2D(0, 5) end, "Texture2D.New", "1..16384")
T.raises(function() Texture2D(16384, 16384) end, "Texture2D.New", "pixels at most")
T.raises(function() back:Resize(-1, 2) end, "Texture2D.Resize")
-- One texture class: Texture2D is a Texture, and Util's textures are Texture2D.
T.eq(AppFramework.Util.IsAssignableFrom(Texture, Texture2D), true, "Texture2D derives from Texture")
local fromUtil = AppFramework.Util.BytesToTexture2D(1, 1, png)
T.eq(AppFramework.Util.IsAssignableFrom(Texture2D, fromUtil), true, "Util.BytesToTexture2D gives a Texture2D")
T.eq(fromUtil.width, 4, "decoded size")
fromUtil.filterMode = FilterMode.Point
T.eq(fromUtil.filterMode, FilterMode.Point, "a base member through the derived class")
T.raises(function() Texture() end, "Texture", "cannot be created")

local sprite = Sprite.Create(tex, Rect(0, 0, 2, 2), Vector2(0.5, 0.5))
T.eq(sprite.rect, Rect(0, 0, 2, 2), "sprite rectangle")
T.raises(function() Sprite.Create(tex, Rect(0, 0, 10, 10), Vector2(0, 0)) end, "Sprite.Create")
local image = GameObject("Pic"):AddComponent(Image)
image.sprite = sprite
T.eq(image.sprite.rect, Rect(0, 0, 2, 2), "an image shows the sprite")

local cam = Camera.main
T.notNil(cam, "the scene's main camera")
local p = cam:WorldToScreenPoint(Vector3(0, 0, 10))
T.near(p.x, Screen.width / 2, 1, "the camera's centre on the screen")
