/*
 * Checks a DER certificate against one authority read from a PEM file: issuer, signature, then
 * dates. A file or certificate that cannot be read gives false, like a failed check.
 */
#include "test_authority.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>

namespace corvessa {

bool issuedByTestAuthority(std::string_view leafDer, const std::string& caFile) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(caFile.c_str(), "r"), std::fclose);
  if (!f) return false;
  std::unique_ptr<X509, void (*)(X509*)> ca(PEM_read_X509(f.get(), nullptr, nullptr, nullptr), X509_free);
  if (!ca) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(leafDer.data());
  std::unique_ptr<X509, void (*)(X509*)> leaf(d2i_X509(nullptr, &p, static_cast<long>(leafDer.size())), X509_free);
  if (!leaf) return false;
  // Compares names and key identifiers but not the signature; a look-alike authority of the same
  // name is caught by the verification below.
  if (X509_check_issued(ca.get(), leaf.get()) != X509_V_OK) return false;
  std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key(X509_get_pubkey(ca.get()), EVP_PKEY_free);
  if (!key || X509_verify(leaf.get(), key.get()) != 1) return false;
  // OpenSSL returns 0 for an unreadable date, which fails both strict comparisons.
  return X509_cmp_current_time(X509_get0_notBefore(leaf.get())) < 0 &&
         X509_cmp_current_time(X509_get0_notAfter(leaf.get())) > 0;
}

}  // namespace corvessa
