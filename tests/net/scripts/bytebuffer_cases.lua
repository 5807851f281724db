-- ByteBuffer and Package as scripts use them. Each entry is one case; the runner calls them by name.
local C = {}

local function eq(actual, expected, what)
  if actual ~= expected then
    error(string.format("%s: expected %s, got %s", what, tostring(expected), tostring(actual)), 2)
  end
end

local function raises(fn, ...)
  local ok, err = pcall(fn)
  if ok then error("expected an error", 2) end
  err = tostring(err)
  for _, fragment in ipairs({...}) do
    if not string.find(err, fragment, 1, true) then
      error(string.format("error %q does not contain %q", err, fragment), 2)
    end
  end
  return err
end

local function hex(s)
  return (s:gsub(".", function(c) return string.format("%02X", c:byte()) end))
end

function C.write_then_read_every_type()
  local w = ByteBuffer.New()
  w:WriteByte(0x1FF)
  w:WriteShort(65534)
  w:WriteUInt16(7)
  w:WriteInt(-5)
  w:WriteInt(6)
  w:WriteUInt32(4294967295)
  w:WriteLong(-9)
  w:WriteLong(10)
  w:WriteLong(-1)
  w:WriteFloat(-2.5)
  w:WriteFloat(0.25)
  w:WriteDouble(3.125)
  w:WriteString("h\195\169llo")
  w:WriteUInt16(3)
  w:WriteBytes("\0\1\255")
  w:WriteBytes(3, "xy")
  w:WriteInt(1) w:WriteInt(-2)
  w:WriteInt(3) w:WriteInt(4)
  w:WriteLong(5) w:WriteLong(-6)
  w:WriteBytes("tail")
  w:Flush()
  local bytes = w:ToBytes()
  w:Close()

  local r = ByteBuffer.New(bytes)
  eq(r:ReadByte(), 255, "ReadByte")
  eq(r:ReadShort(), 65534, "ReadShort is unsigned")
  eq(r:ReadUInt16(), 7, "ReadUInt16")
  eq(r:ReadInt(), -5, "ReadInt")
  eq(r:ReadInt32(), 6, "ReadInt32")
  eq(r:ReadUInt32(), 4294967295, "ReadUInt32")
  eq(r:ReadLong(), -9, "ReadLong")
  eq(r:ReadInt64(), 10, "ReadInt64")
  eq(r:ReadUInt64(), -1, "ReadUInt64 keeps the bits, typed signed")
  eq(r:ReadFloat(), -2.5, "ReadFloat")
  eq(r:ReadFloat32(), 0.25, "ReadFloat32")
  eq(r:ReadDouble(), 3.125, "ReadDouble")
  eq(r:ReadString(), "h\195\169llo", "ReadString")
  eq(r:ReadBytes(), "\0\1\255", "ReadBytes with its count")
  eq(r:ReadString(6), "xy\0", "ReadString(len) keeps NULs")
  local ints = r:ReadInts(2)
  eq(ints.Length, 2, "ReadInts length")
  eq(ints[0], 1, "ReadInts[0]") eq(ints[1], -2, "ReadInts[1]")
  local i32 = r:ReadInt32s(2)
  eq(i32[0], 3, "ReadInt32s[0]") eq(i32[1], 4, "ReadInt32s[1]")
  local i64 = r:ReadInt64s(2)
  eq(i64[0], 5, "ReadInt64s[0]") eq(i64[1], -6, "ReadInt64s[1]")
  eq(r:ReadBytes(4), "tail", "ReadBytes(len)")
  raises(function() r:ReadByte() end, "ByteBuffer.ReadByte", "past the end")
end

function C.byte_forms()
  local b = ByteBuffer()
  b:WriteString("ab")
  b:WriteFloat(1.0)
  eq(hex(b:ToBytes()), "0400610062000000803F", "WriteString and WriteFloat")
  local f = ByteBuffer.New()
  f:WriteBytes(33, "abc")
  local field = f:ToBytes()
  eq(#field, 66, "fixed field of 33 units")
  eq(hex(field:sub(1, 8)), "6100620063000000", "text at the start, zeros behind")
end

function C.narrow_integers_wrap_within_their_width()
  -- Scripts write "none" as -1 into unsigned fields and masks into signed ones.
  local b = ByteBuffer.New()
  b:WriteShort(-1)
  b:WriteInt(4294967295)
  b:WriteUInt32(-2)
  eq(hex(b:ToBytes()), "FFFF" .. "FFFFFFFF" .. "FEFFFFFF", "wrapped forms")
  local r = ByteBuffer.New(b:ToBytes())
  eq(r:ReadShort(), 65535, "ReadShort is unsigned")
  eq(r:ReadInt(), -1, "ReadInt of FF FF FF FF")
  eq(r:ReadUInt32(), 4294967294, "ReadUInt32 of FE FF FF FF")
  raises(function() ByteBuffer.New():WriteShort(65536) end, "out of range")
  raises(function() ByteBuffer.New():WriteShort(-32769) end, "out of range")
  raises(function() ByteBuffer.New():WriteInt(4294967296) end, "out of range")
end

function C.uint32s_keep_zero_at_index_zero()
  local r = ByteBuffer.New("\1\0\0\0\2\0\0\0")
  local a = r:ReadUInt32s(2)
  eq(a.Length, 3, "len + 1 elements")
  eq(a[0], 0, "element 0") eq(a[1], 1, "element 1") eq(a[2], 2, "element 2")
end

function C.large_64_bit_values()
  local w = ByteBuffer.New()
  w:WriteLong("9007199254740993")
  w:WriteLong(-1)
  local r = ByteBuffer.New(w:ToBytes())
  eq(r:ReadLong(), "9007199254740993", "beyond 2^53 comes back as decimal text")
  eq(r:ReadUInt64(), -1, "all bits set")
end

function C.every_read_past_the_end_raises()
  local err = raises(function() ByteBuffer.New(""):ReadByte() end,
    "ByteBuffer.ReadByte: reading 1 bytes at position 0 of 0 goes past the end")
  eq(select(2, err:gsub("ByteBuffer.ReadByte", "")), 1, "the call is named once")
  local reads = {
    "ReadShort", "ReadUInt16", "ReadInt", "ReadInt32", "ReadUInt32", "ReadLong",
    "ReadInt64", "ReadUInt64", "ReadFloat", "ReadFloat32", "ReadDouble", "ReadString", "ReadBytes",
  }
  for _, name in ipairs(reads) do
    local r = ByteBuffer.New("\9")
    raises(function() r[name](r) end, "ByteBuffer." .. name, "past the end")
  end
  local r = ByteBuffer.New("\1\0\0\0")
  raises(function() r:ReadInts(2) end, "ByteBuffer.ReadInts")
  raises(function() r:ReadInt64s(1) end, "ByteBuffer.ReadInt64s")
  raises(function() r:ReadUInt32s(2) end, "ByteBuffer.ReadUInt32s")
  raises(function() r:ReadString(5) end, "ByteBuffer.ReadString")
  raises(function() r:ReadBytes(5) end, "ByteBuffer.ReadBytes")
  raises(function() r:ReadInts(-1) end, "negative count")
  raises(function() ByteBuffer.New("\255\255\0"):ReadBytes() end, "past the end")
  -- A failed read moves nothing: the whole value is still there.
  eq(r:ReadInt(), 1, "position unchanged after failures")
end

function C.text_too_long_for_its_field_raises_and_writes_nothing()
  local w = ByteBuffer.New()
  w:WriteByte(7)
  raises(function() w:WriteBytes(2, "abc") end, "ByteBuffer.WriteBytes", "does not fit")
  raises(function() w:WriteString(string.rep("x", 32768)) end, "ByteBuffer.WriteString")
  eq(hex(w:ToBytes()), "07", "nothing written")
end

function C.modes_and_close()
  local w = ByteBuffer.New(nil)
  raises(function() w:ReadByte() end, "created for writing")
  local r = ByteBuffer.New("\1")
  raises(function() r:WriteByte(1) end, "created for reading")
  w:Close()
  raises(function() w:ToBytes() end, "closed")
  raises(function() w:WriteInt(1) end, "closed")
end

function C.package_fields_and_new()
  local p = Package.New(3)
  eq(p.socketID, 3, "socketID")
  eq(p.wMainCmdID, 0, "main id default")
  eq(p.buffer, nil, "no buffer")
  local b = ByteBuffer.New()
  b:WriteInt(42)
  local q = Package.New(100, 200, b, 4, 1)
  eq(q.wMainCmdID, 100, "main") eq(q.wSubCmdID, 200, "sub") eq(q.wSize, 4, "size") eq(q.socketID, 1, "socket")
  eq(q.buffer, b, "the same buffer object")
  q.wSubCmdID = 201
  eq(q.wSubCmdID, 201, "fields are writable")
  q.buffer = ByteBuffer.New(q.buffer:ToBytes())
  eq(q.buffer:ReadInt(), 42, "buffer read through the package")
  raises(function() q.wMainCmdID = 70000 end, "Package.wMainCmdID")
end

function C.bytebuffer2_has_big_endian_floats_and_the_rest_alike()
  local b = ByteBuffer2.New()
  b:WriteFloat(1.0)
  b:WriteDouble(1.0)
  b:WriteInt(1)
  b:WriteString("ab")
  eq(hex(b:ToBytes()), "3F8000003FF000000000000001000000" .. "040061006200", "big-endian floats only")
  local r = ByteBuffer2.New(b:ToBytes())
  eq(r:ReadFloat(), 1.0, "ReadFloat") eq(r:ReadDouble(), 1.0, "ReadDouble")
  eq(r:ReadInt(), 1, "ReadInt") eq(r:ReadString(), "ab", "ReadString")
  eq(r.ReadFloat32, nil, "no ReadFloat32")
  raises(function() r:ReadByte() end, "ByteBuffer2.ReadByte", "past the end")
  local u = ByteBuffer2.New("\1\0\0\0\2\0\0\0"):ReadUInt32s(2)
  eq(u.Length, 3, "ReadUInt32s as ByteBuffer's") eq(u[0], 0, "0 first") eq(u[2], 2, "then the values")
end

function C.bytes_helper_reads_at_its_cursor()
  local h = BytesHelper.New("\0\10\1\2\3\255\255\1\0\4\0\0\0a\0b\0", 1)
  eq(h:GetIndex(), 1, "starts at startIndex")
  eq(h:next_ip(4), "10.1.2.3", "next_ip in stored order")
  eq(h:next_short(), -1, "signed 16 bits")
  local flags = h:next_bool_array(2)
  eq(flags[0], true, "bool array holds booleans") eq(flags[1], false, "false")
  eq(h:next_string(4), "ab", "counted UTF-16 text")
  eq(h:GetIndex(), 17, "cursor at the end")
  raises(function() h:next_byte() end, "BytesHelper.next_byte", "past the end")
  raises(function() h:next_int_array(-1) end, "BytesHelper.next_int_array")
  eq(h:GetIndex(), 17, "a refused read leaves the cursor")
  local rows = BytesHelper.New("abcdef", 0):next_byte_array_2x(3, 2)
  eq(rows[0], "abc", "first row as bytes") eq(rows[1], "def", "second row")
  raises(function() BytesHelper.New("ab", 3) end, "BytesHelper")
end

return C
