// What an update archive's entry names may be. A name is refused before
// anything is extracted when it could write outside the extraction folder:
// "..", absolute names, drive letters and the same in backslash form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vistrel::update {

// The entry's name as text: UTF-8 when the archive marks it so, else decoded
// from Windows code page 932 (the archives are made on Japanese Windows).
// Nothing when the bytes are not valid in their encoding.
std::optional<std::string> decode_entry_name(std::string_view raw, bool utf8_flag);

// The name as a relative path below the extraction folder, its parts joined
// by "/" without "." parts (empty: the folder itself); nothing when it would
// leave the folder or cannot be written safely on every system: a "..",
// a leading "/" or "\", a ":" (drive letters, alternate streams), a NUL or
// another control character, or a part that Windows takes for another file
// (trailing dots or spaces, a device name such as CON or COM1.dll, an 8.3
// short name such as VISTRE~1.EXE). The rule is the same on every system:
// the archive is installed on Windows.
std::optional<std::string> safe_entry_path(std::string_view name);

// True for names that stand for a folder (a trailing "/" or "\"). Only a
// decoded name can say: in code page 932 the byte 0x5C is also the second
// half of characters such as "表".
bool is_folder_entry_name(std::string_view name);

// The name in one letter case, as Windows compares file names: two entries
// with the same key would land in one file there.
std::string name_case_key(std::string_view name);

}  // namespace vistrel::update
