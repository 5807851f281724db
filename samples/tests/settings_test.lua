-- Stored settings through Util's key scheme: each test file starts on a fresh data folder.
local T = require("quorbel.test")
local Util = AppFramework.Util

T.eq(Util.GetString("sample_test_mark"), "", "nothing stored before this file ran")
Util.SetString("sample_test_mark", "kept")
T.frames(1)
T.eq(Util.GetString("sample_test_mark"), "kept", "read back a frame later")
