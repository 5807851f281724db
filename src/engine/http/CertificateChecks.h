// CertificateChecks: process-wide extra checks on HTTPS server certificates. Every HTTPS
// connection of every HttpClient first gets the standard validation (chain to a trusted root,
// validity dates, then the host name); a server certificate that passes the chain checks is then
// shown to each installed check, and any check can refuse it. A check can never accept what the
// standard validation refused. Installing under a key that is already present keeps the first
// check, so an install routine may run any number of times.
// Thread-safe. Checks run on the HTTP worker thread (or a blocking caller's thread) and must be
// thread-safe themselves; they must not block.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine::http {

struct PeerCertificate {
    std::string subject;                // one-line form, e.g. "/CN=localhost"
    std::string issuer;
    std::vector<std::string> dnsNames;  // subjectAltName DNS entries
    std::int64_t notBefore = 0;         // seconds since 1970 (UTC)
    std::int64_t notAfter = 0;
    std::string sha256;                 // lower-case hex fingerprint of the DER form
};

class CertificateChecks {
public:
    using Check = std::function<bool(const PeerCertificate&)>;  // false refuses the connection

    // True when added; false (and nothing changed) when `key` is already installed.
    static bool Install(const std::string& key, Check check);
    static bool IsInstalled(const std::string& key);
    static void Uninstall(const std::string& key);
    // Runs every check; true when all accept.
    static bool Accepts(const PeerCertificate& cert);
    static bool Empty();
};

}  // namespace engine::http
