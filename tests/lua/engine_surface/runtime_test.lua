-- Time, Screen, Input, Application and the log from scripts.
local T = require("quorbel.test")

-- Time on the virtual clock.
local t0, f0 = Time.time, Time.frameCount
T.seconds(1)
T.ge(Time.time - t0, 1, "a second of game time")
T.near(Time.deltaTime, 1 / 60, 1e-6, "deltaTime at 60 frames per second")
Time.timeScale = 0.5
T.frames(1)
T.near(Time.deltaTime, 1 / 120, 1e-6, "scaled delta")
T.near(Time.unscaledDeltaTime, 1 / 60, 1e-6, "unscaled delta")
Time.timeScale = 1
T.raises(function() Time.timeScale = -1 end, "Time.timeScale", ">= 0")
T.gt(Time.frameCount, f0, "frames counted")

-- Screen.
T.eq(Screen.width, 1334, "width")
T.eq(Screen.height, 750, "height")
Screen.orientation = ScreenOrientation.LandscapeLeft
T.eq(Screen.orientation, ScreenOrientation.LandscapeLeft, "orientation")
Screen.sleepTimeout = SleepTimeout.NeverSleep
T.eq(Screen.sleepTimeout, -1, "sleep time-out")
T.raises(function() Screen.SetResolution(0, 10, false) end, "Screen.SetResolution")

-- Application.
T.eq(Application.platform, RuntimePlatform.Android, "platform")
T.eq(Application.isMobilePlatform, true, "mobile")
T.eq(Application.productName, "quorbel", "product name")
T.matches(Application.persistentDataPath, ".", "a data folder")
Application.targetFrameRate = 30
T.eq(Application.targetFrameRate, 30, "frame rate")
Application.targetFrameRate = 60
Application.OpenURL("https://example.com/help")
T.raises(function() Application.Quit(999) end, "Application.Quit", "0..255")

-- Input: keys injected by the test module show for one frame.
T.key("Escape")
T.ok(Input.GetKeyDown(KeyCode.Escape), "GetKeyDown(KeyCode.Escape)")
T.ok(Input.GetKeyDown("Escape"), "GetKeyDown by name")
T.frames(1)
T.ok(not Input.GetKeyDown(KeyCode.Escape), "the edge lasts one frame")
T.keyDown("A")
T.ok(Input.GetKey(KeyCode.A), "held")
T.ok(Input.anyKey, "anyKey")
T.keyUp("A")
T.ok(Input.GetKeyUp("A"), "released")
T.eq(Input.touchCount, 0, "no fingers")
T.raises(function() Input.GetTouch(0) end, "Input.GetTouch", "out of range")
T.raises(function() Input.GetKey("Hyper") end, "Input.GetKey", "unknown key")
T.raises(function() Input.GetMouseButton(7) end, "Input.GetMouseButton")

-- The log.
Debug.Log("a line from the test")
Debug.LogWarning(42)
