// vistrel-sign-update: the maker's side of signed updates (see
// src/core/update/update_signature.h). It makes the Ed25519 key pair whose
// public half is built into the program, and signs a release archive,
// printing the fields the update service's download reply must carry.
//
//   vistrel-sign-update keygen SECRET_KEY_FILE
//   vistrel-sign-update sign SECRET_KEY_FILE VERSION ARCHIVE
#include <sodium.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/platform/private_files.h"
#include "core/text/strings.h"
#include "core/update/download.h"
#include "core/update/update_signature.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* USAGE =
    "usage: vistrel-sign-update keygen SECRET_KEY_FILE\n"
    "       vistrel-sign-update sign SECRET_KEY_FILE VERSION ARCHIVE\n"
    "keygen writes a new secret key (readable by its owner only) and prints the public key\n"
    "for -DVISTREL_UPDATE_PUBLIC_KEY=...; sign prints the download reply's fields for ARCHIVE.\n";

using Seed = std::array<unsigned char, crypto_sign_SEEDBYTES>;

std::string hex(const unsigned char* bytes, std::size_t size) {
  std::string out(size * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), bytes, size);
  out.pop_back();
  return out;
}

int keygen(const fs::path& secret_file) {
  Seed seed;
  randombytes_buf(seed.data(), seed.size());
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> public_key;
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret_key;
  crypto_sign_seed_keypair(public_key.data(), secret_key.data(), seed.data());
  std::string seed_hex = hex(seed.data(), seed.size()) + "\n";
  sodium_memzero(seed.data(), seed.size());
  sodium_memzero(secret_key.data(), secret_key.size());
  // One exclusive creation, owner-only from its first moment, never through
  // a link, and the seed written through that same handle: there is no
  // moment at which another user could open the file, and an existing name
  // (a key, a link, anything) is never overwritten.
  std::string error;
  std::optional<vistrel::platform::PrivateFile> file =
      vistrel::platform::PrivateFile::open(secret_file, vistrel::platform::PrivateFile::Mode::create_new, &error);
  const bool written = file && file->write(seed_hex, &error) && file->sync_and_close(&error);
  sodium_memzero(seed_hex.data(), seed_hex.size());
  if (!file) {
    std::cerr << "vistrel-sign-update: " << secret_file.string() << ": " << error
              << "; a key is only ever written to a new file\n";
    return 1;
  }
  if (!written) {
    std::cerr << "vistrel-sign-update: cannot write " << secret_file.string() << ": " << error << "\n";
    std::error_code ignored;
    fs::remove(secret_file, ignored);  // half a key is no key
    return 1;
  }
  std::cout << "public key: " << hex(public_key.data(), public_key.size()) << "\n"
            << "build with: -DVISTREL_UPDATE_PUBLIC_KEY=" << hex(public_key.data(), public_key.size()) << "\n";
  return 0;
}

int sign(const fs::path& secret_file, const std::string& version, const fs::path& archive) {
  std::ifstream in(secret_file, std::ios::binary);
  const std::string text(std::istreambuf_iterator<char>(in), {});
  const std::string_view seed_hex = vistrel::trim(text);
  Seed seed;
  std::size_t length = 0;
  if (!in || seed_hex.size() != 2 * seed.size() ||
      sodium_hex2bin(seed.data(), seed.size(), seed_hex.data(), seed_hex.size(), nullptr, &length, nullptr) != 0 ||
      length != seed.size()) {
    std::cerr << "vistrel-sign-update: " << secret_file.string() << " holds no secret key made by keygen\n";
    return 1;
  }
  std::error_code ec;
  const std::uint64_t size = fs::file_size(archive, ec);
  if (ec) {
    std::cerr << "vistrel-sign-update: " << archive.string() << ": " << ec.message() << "\n";
    return 1;
  }
  const std::string sha256 = vistrel::update::_compute_sha256(archive);
  const std::string message = vistrel::update::signed_update_message(version, size, sha256);

  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> public_key;
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret_key;
  crypto_sign_seed_keypair(public_key.data(), secret_key.data(), seed.data());
  std::array<unsigned char, crypto_sign_BYTES> signature;
  crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size(), secret_key.data());
  sodium_memzero(seed.data(), seed.size());
  sodium_memzero(secret_key.data(), secret_key.size());

  const nlohmann::json fields = {
      {"latest_version", version},
      {"download",
       {{"size", size}, {"sha256", sha256}, {"signature", hex(signature.data(), signature.size())}}}};
  std::cout << fields.dump(2) << "\n";
  std::cerr << "signed for public key " << hex(public_key.data(), public_key.size()) << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (sodium_init() < 0) {
    std::cerr << "vistrel-sign-update: libsodium could not start\n";
    return 1;
  }
  const std::string command = argc > 1 ? argv[1] : "";
  try {
    if (command == "keygen" && argc == 3) return keygen(argv[2]);
    if (command == "sign" && argc == 5) return sign(argv[2], argv[3], argv[4]);
  } catch (const std::exception& error) {
    std::cerr << "vistrel-sign-update: " << error.what() << "\n";
    return 1;
  }
  std::cerr << USAGE;
  return 2;
}
