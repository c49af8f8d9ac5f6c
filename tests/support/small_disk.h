// A small, nearly empty file system of its own (a tmpfs), for tests of what
// happens when the disk fills up. Mounting needs root; where it cannot be
// done the test is skipped with a message that says so.
#pragma once

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace vistrel::testing {

class SmallDisk {
 public:
  // Mounts `bytes` of tmpfs at `where` (created). Check mounted() and skip.
  SmallDisk(const std::filesystem::path& where, std::size_t bytes) : path_(where) {
    std::filesystem::create_directories(where);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
    if (::mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) == 0) mounted_ = true;
    else reason_ = std::strerror(errno);
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  std::string skip_message() const {
    return "a small tmpfs could not be mounted (" + reason_ + "); full-disk cases need root";
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  bool mounted_ = false;
  std::string reason_;
};

}  // namespace vistrel::testing

// Skips the current test when the disk is not there.
#define VISTREL_REQUIRE_SMALL_DISK(disk) \
  if (!(disk).mounted()) GTEST_SKIP() << (disk).skip_message()
