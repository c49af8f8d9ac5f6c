// Signed updates. Without a signature, whoever controls the update service
// can install anything: the archive's SHA-256 and size come from the same
// server as the archive. A program built with the maker's Ed25519 public key
// (the CMake cache variable VISTREL_UPDATE_PUBLIC_KEY, empty by default)
// therefore wants the download request's reply to carry `download.signature`:
// the signature, in 128 hexadecimal digits, of the bytes
// signed_update_message(version, size, sha256) makes. The archive is then
// verified against that size and SHA-256, so what is installed is what the
// maker signed, and a signed older release cannot pass for a newer one.
// The tool vistrel-sign-update (tools/sign_update.cpp) makes the key pair
// and signs a release.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vistrel::update {

// The key built into this program, 64 hexadecimal digits; empty without one.
std::string_view built_in_update_public_key();

// The signed bytes, UTF-8 with a line feed after each line:
//   vistrel-update-signature-v1
//   version=<version, white space at both ends and leading "v"/"V" removed>
//   size=<archive size in bytes, decimal>
//   sha256=<archive SHA-256, 64 lower-case hexadecimal digits>
std::string signed_update_message(std::string_view version, std::uint64_t size, std::string_view sha256);

enum class SignatureCheck { valid, missing, invalid };

// `signature_hex` empty: missing; otherwise valid only when it is 128
// hexadecimal digits (either case) that verify `message` under the key. A
// key that is not 64 hexadecimal digits verifies nothing.
SignatureCheck check_update_signature(std::string_view public_key_hex, std::string_view signature_hex,
                                      std::string_view message);

}  // namespace vistrel::update
