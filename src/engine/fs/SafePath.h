// SafePath: the one check every name from a downloaded list passes before it becomes a local
// path. A name that fails is skipped by every caller: never read, written or deleted.
// Pure text check, no file-system access; safe from any thread.
#pragma once

#include <string_view>

namespace engine::fs {

// True when `name` is a relative path that stays below the folder it is joined to:
// not empty, no NUL byte, not absolute with either separator ("/x", "\x"), no drive or
// device prefix ("C:", "c:x"), and no segment (split on "/" and "\") equal to "." or "..".
// Empty segments ("a//b") are harmless and allowed.
bool IsSafeRelativeName(std::string_view name);

}  // namespace engine::fs
