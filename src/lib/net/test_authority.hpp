#pragma once
// The web view does not know the project's test authority (the local content
// origin's certificates come from it), so its own fetches to that origin fail
// certificate checks. With CORVESSA_CA_FILE set, and only then, a certificate
// that this authority signed is accepted there too; anything else still fails.
#include <optional>
#include <string>
#include <string_view>

namespace corvessa {

// True when `leafDer` (a certificate in DER form) is currently valid and
// signed by the certificate in the PEM file `caFile`.
bool issuedByTestAuthority(std::string_view leafDer, const std::string& caFile);

}  // namespace corvessa
