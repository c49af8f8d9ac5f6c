// Whether an entry seen by lstat or fstat is one of this program's, shared
// by the *_posix.cpp files (and included by no other).
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "core/platform/private_files.h"

namespace vistrel::platform {

// Why the entry is not a `kind` of this user's with no other name; empty when it is.
inline std::string foreign_reason(const struct stat& info, EntryKind kind) {
  if (S_ISLNK(info.st_mode)) return "a symbolic link";
  if (kind == EntryKind::folder && !S_ISDIR(info.st_mode)) return "not a folder";
  if (kind == EntryKind::file && !S_ISREG(info.st_mode)) return "not a regular file";
  if (kind == EntryKind::file && info.st_nlink > 1)
    return "a file with " + std::to_string(info.st_nlink) + " links (a hard link to another name)";
  if (info.st_uid != ::geteuid()) return "owned by another user";
  return {};
}

}  // namespace vistrel::platform
