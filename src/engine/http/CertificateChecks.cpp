// CertificateChecks: the process-wide list of installed checks.
#include "engine/http/CertificateChecks.h"

#include <mutex>
#include <utility>

namespace engine::http {

namespace {
// A function-local static is built on first use, so a check can be installed even while other
// globals are still being constructed.
std::mutex& Mutex() {
    static std::mutex m;
    return m;
}
std::vector<std::pair<std::string, CertificateChecks::Check>>& List() {
    static std::vector<std::pair<std::string, CertificateChecks::Check>> list;
    return list;
}
}  // namespace

bool CertificateChecks::Install(const std::string& key, Check check) {
    // Calling an empty std::function throws, so it is refused here rather than failing later in
    // Accepts.
    if (!check) return false;
    std::lock_guard<std::mutex> lock(Mutex());
    // Search and append share one lock; otherwise two threads could both add the same key.
    for (const auto& [k, c] : List())
        if (k == key) return false;
    List().emplace_back(key, std::move(check));
    return true;
}

bool CertificateChecks::IsInstalled(const std::string& key) {
    std::lock_guard<std::mutex> lock(Mutex());
    for (const auto& [k, c] : List())
        if (k == key) return true;
    return false;
}

void CertificateChecks::Uninstall(const std::string& key) {
    std::lock_guard<std::mutex> lock(Mutex());
    auto& l = List();
    for (auto it = l.begin(); it != l.end(); ++it) {
        if (it->first == key) {
            l.erase(it);
            return;
        }
    }
}

bool CertificateChecks::Accepts(const PeerCertificate& cert) {
    // The checks run on a copy, after the mutex is released, so a check may call Install or
    // Uninstall without deadlocking. One uninstalled meanwhile can still run from this copy.
    std::vector<Check> checks;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        for (const auto& [k, c] : List()) checks.push_back(c);
    }
    for (const auto& c : checks)
        if (!c(cert)) return false;
    return true;
}

bool CertificateChecks::Empty() {
    std::lock_guard<std::mutex> lock(Mutex());
    return List().empty();
}

}  // namespace engine::http
