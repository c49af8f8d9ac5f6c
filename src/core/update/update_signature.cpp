/*
 * Builds the exact text an update signature covers and verifies an Ed25519 signature over it with
 * libsodium. Signer and verifier must produce identical bytes, so version and hash are normalised
 * before they enter the message.
 */
#include "core/update/update_signature.h"

#include <sodium.h>

#include <array>

#include "core/text/strings.h"
#include "core/update/update_error.h"

namespace vistrel::update {
namespace {

// Exactly `N` bytes from 2 * N hexadecimal digits; false for anything else.
template <std::size_t N>
bool from_hex(std::string_view hex, std::array<unsigned char, N>& out) {
  if (hex.size() != 2 * N) return false;
  std::size_t length = 0;
  const char* end = nullptr;
  // sodium_hex2bin stops at the first character that is not a digit and can still report success.
  // For N = 2, "12zz" yields one byte, so length and end position are checked too.
  return sodium_hex2bin(out.data(), N, hex.data(), hex.size(), nullptr, &length, &end) == 0 && length == N &&
         end == hex.data() + hex.size();
}

std::string normal_version(std::string_view version) {
  // Trimming comes first so that a "v" behind leading spaces is found: " v1.2 " becomes "1.2".
  version = trim(version);
  while (!version.empty() && (version.front() == 'v' || version.front() == 'V')) version.remove_prefix(1);
  return std::string(version);
}

}  // namespace

std::string signed_update_message(std::string_view version, std::uint64_t size, std::string_view sha256) {
  return "vistrel-update-signature-v1\nversion=" + normal_version(version) + "\nsize=" + std::to_string(size) +
         "\nsha256=" + ascii_lower(sha256) + "\n";
}

SignatureCheck check_update_signature(std::string_view public_key_hex, std::string_view signature_hex,
                                      std::string_view message) {
  // Tested before the key is decoded, so an absent signature is reported as missing even under a
  // malformed key.
  if (signature_hex.empty()) return SignatureCheck::missing;
  // Repeated calls are fine: libsodium returns 1 when it is already initialised, and only a
  // negative result is a failure.
  if (sodium_init() < 0) throw UpdateError("Ed25519: libsodium could not start");
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> key{};
  std::array<unsigned char, crypto_sign_BYTES> signature{};
  if (!from_hex(public_key_hex, key) || !from_hex(signature_hex, signature)) return SignatureCheck::invalid;
  const int verified = crypto_sign_verify_detached(signature.data(), reinterpret_cast<const unsigned char*>(message.data()),
                                                   message.size(), key.data());
  return verified == 0 ? SignatureCheck::valid : SignatureCheck::invalid;
}

}  // namespace vistrel::update
