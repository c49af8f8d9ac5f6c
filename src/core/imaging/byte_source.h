// Random-access bytes of an image file, from disk or from memory, so that
// readers can jump back to a frame without holding the whole file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace vistrel {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `size` bytes at the current position; returns how many were read.
  virtual std::size_t read(std::uint8_t* out, std::size_t size) = 0;
  virtual void seek(std::uint64_t position) = 0;
  virtual std::uint64_t position() const = 0;
  virtual std::uint64_t size() const = 0;
};

class MemoryByteSource final : public ByteSource {
 public:
  explicit MemoryByteSource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::size_t read(std::uint8_t* out, std::size_t size) override;
  void seek(std::uint64_t position) override { position_ = position; }
  std::uint64_t position() const override { return position_; }
  std::uint64_t size() const override { return bytes_.size(); }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint64_t position_ = 0;
};

class FileByteSource final : public ByteSource {
 public:
  // Throws ImageReadError when the file cannot be opened.
  explicit FileByteSource(const std::filesystem::path& path);
  std::size_t read(std::uint8_t* out, std::size_t size) override;
  void seek(std::uint64_t position) override;
  std::uint64_t position() const override { return position_; }
  std::uint64_t size() const override { return size_; }

 private:
  std::ifstream stream_;
  std::uint64_t position_ = 0;
  std::uint64_t size_ = 0;
};

// The whole content of a source, from its start.
std::vector<std::uint8_t> read_all(ByteSource& source);

}  // namespace vistrel
