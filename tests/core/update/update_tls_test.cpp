// The version query over TLS: a server whose certificate comes from an
// authority the client does not trust is refused; the same server is
// accepted once its authority is named. Certificates are made here.
#include <gtest/gtest.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>

#include "core/update/update_checker.h"
#include "support/fake_update_service.h"
#include "support/temp_dir.h"
#include "support/update_fixtures.h"

namespace vistrel::update {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

// The returned pointer owns the key and frees it. Each call generates a new P-256 pair, so
// authority, stranger and server end up with different keys.
KeyPtr make_key() { return KeyPtr(EVP_EC_gen("P-256"), EVP_PKEY_free); }

// Returns void because ASSERT_TRUE leaves by a plain return. That ends this helper alone:
// make_cert goes on, with the test already marked as failed.
void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  ASSERT_TRUE(extension);
  // X509_add_ext stores a copy, at the end because of the -1, so the original still has to be
  // freed here.
  X509_add_ext(cert, extension, -1);
  X509_EXTENSION_free(extension);
}

// Without an issuer the certificate is self-signed: it names itself as issuer and signs with its
// own key. The server's passes both the authority's certificate and its key.
CertPtr make_cert(EVP_PKEY* key, const char* common_name, X509* issuer, EVP_PKEY* issuer_key, bool authority) {
  CertPtr cert(X509_new(), X509_free);
  // The field counts from zero, so 2 means X.509 v3, the version that allows extensions.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), authority ? 1 : 2);
  // Valid from an hour ago to an hour ahead, so the current time lies well inside the range.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
  // The subject must be filled in by now, since a self-signed certificate copies it as its issuer.
  X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
  X509* issuer_cert = issuer ? issuer : cert.get();
  if (authority) {
    add_extension(cert.get(), issuer_cert, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(cert.get(), issuer_cert, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    add_extension(cert.get(), issuer_cert, NID_basic_constraints, "critical,CA:FALSE");
    // A client that connects by IP address looks for that address here, not in the common name.
    add_extension(cert.get(), issuer_cert, NID_subject_alt_name, "IP:127.0.0.1");
  }
  // The signature covers all fields and extensions set above, so signing has to come last.
  X509_sign(cert.get(), issuer_key ? issuer_key : key, EVP_sha256());
  return cert;
}

// Either pointer may be null and is then left out. The key is written unencrypted, so the server
// can load it without a passphrase.
void write_pem(const fs::path& path, X509* cert, EVP_PKEY* key) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_TRUE(file);
  if (cert) PEM_write_X509(file, cert);
  if (key) PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(file);
}

TEST(UpdateTls, ServerOfAnUnknownAuthorityIsRefused) {
  TempDir dir;
  const KeyPtr authority_key = make_key();
  const CertPtr authority = make_cert(authority_key.get(), "Vistrel Test Authority", nullptr, nullptr, true);
  const KeyPtr stranger_key = make_key();
  // A well-formed authority that did not sign the server's certificate.
  const CertPtr stranger = make_cert(stranger_key.get(), "Some Other Authority", nullptr, nullptr, true);
  const KeyPtr server_key = make_key();
  const CertPtr server_cert = make_cert(server_key.get(), "127.0.0.1", authority.get(), authority_key.get(), false);
  write_pem(dir / "authority.pem", authority.get(), nullptr);
  write_pem(dir / "stranger.pem", stranger.get(), nullptr);
  write_pem(dir / "server.pem", server_cert.get(), nullptr);
  write_pem(dir / "server.key", nullptr, server_key.get());

  auto server = std::make_unique<httplib::SSLServer>((dir / "server.pem").c_str(), (dir / "server.key").c_str());
  ASSERT_TRUE(server->is_valid());
  testing::FakeUpdateService service(std::move(server));

  // Builds a new checker for each call, so the trusted file is what differs between the queries.
  auto check_trusting = [&](const fs::path& authority_file) {
    UpdateCheckerParams params;
    params.check_url = service.latest_url("https");
    params.settings_file = dir / "settings.ini";
    params.update_token = "t";
    params.transport.trusted_ca_file = authority_file;
    params.platform = std::make_shared<testing::RecordingPlatform>(dir / "os");
    return UpdateChecker(std::move(params)).check_for_updates(true);
  };

  // The empty path names no authority at all; the second names the wrong one.
  for (const fs::path& untrusted : {fs::path(), dir / "stranger.pem"}) {
    SCOPED_TRACE(untrusted.string());
    const CheckResult refused = check_trusting(untrusted);
    EXPECT_EQ(refused.status, CheckStatus::fetch_failed);
    ASSERT_TRUE(refused.error);
    // The status alone would also fit a server that cannot be reached, so the message has to speak
    // of the certificate.
    EXPECT_NE(refused.error->find("certificate"), std::string::npos) << *refused.error;
  }
  // Both refusals came before a request for the version reached the service.
  EXPECT_EQ(service.count("/api/vistrel/latest"), 0u);

  // The same server, once its authority is the trusted one: the refusal above
  // was the certificate's doing, not the connection's.
  EXPECT_EQ(check_trusting(dir / "authority.pem").status, CheckStatus::update_available);
  EXPECT_EQ(service.count("/api/vistrel/latest"), 1u);
}

}  // namespace
}  // namespace vistrel::update
