// Byte sources over memory and over files.
#include "core/imaging/byte_source.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/imaging/image_read_error.h"

namespace vistrel {

std::size_t MemoryByteSource::read(std::uint8_t* out, std::size_t size) {
  // seek stores any position, even one past the end, so this test keeps the subtraction below from
  // wrapping around.
  if (position_ >= bytes_.size()) return 0;
  const std::size_t n = std::min<std::uint64_t>(size, bytes_.size() - position_);
  std::memcpy(out, bytes_.data() + position_, n);
  position_ += n;
  return n;
}

FileByteSource::FileByteSource(const std::filesystem::path& path) : stream_(path, std::ios::binary) {
  if (!stream_) throw ImageReadError("cannot open " + path.filename().string());
  stream_.seekg(0, std::ios::end);
  const auto end = stream_.tellg();
  // tellg reports failure as -1, which the unsigned cast below would turn into a huge size.
  if (end < 0) throw ImageReadError("cannot read " + path.filename().string());
  size_ = static_cast<std::uint64_t>(end);
  stream_.seekg(0);
}

std::size_t FileByteSource::read(std::uint8_t* out, std::size_t size) {
  if (position_ >= size_) return 0;
  stream_.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(std::min<std::uint64_t>(size, size_ - position_)));
  const auto n = static_cast<std::size_t>(stream_.gcount());
  // Advances by the bytes actually delivered, which may be fewer than requested.
  position_ += n;
  if (!stream_) stream_.clear();  // a short read leaves the stream usable for the next seek
  return n;
}

void FileByteSource::seek(std::uint64_t position) {
  // Unlike the memory source, a position past the end is pulled back to the end, and the next read
  // returns 0.
  position_ = std::min(position, size_);
  // seekg fails on a stream whose fail flag is still set, so the flags are cleared first.
  stream_.clear();
  stream_.seekg(static_cast<std::streamoff>(position_));
}

std::vector<std::uint8_t> read_all(ByteSource& source) {
  if (source.size() > static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max()))
    throw ImageReadError("file too large");
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(source.size()));
  source.seek(0);
  // Trims the buffer if the source delivered less than its stated size.
  bytes.resize(source.read(bytes.data(), bytes.size()));
  return bytes;
}

}  // namespace vistrel
