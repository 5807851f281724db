/*
 * Computes MD5 digests through OpenSSL's EVP interface, in one call, from a file or piece by
 * piece, and compares digest texts. All three ways of hashing end in the same Hex helper, so equal
 * bytes give equal text. Md5Stream keeps its context between calls: pieces must arrive in byte
 * order, followed by a single FinishHex.
 */
#include "engine/fs/Md5.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <unistd.h>

namespace engine::fs {
namespace {

struct CtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

std::string Hex(const unsigned char* d, unsigned n) {
    static const char kHex[] = "0123456789abcdef";
    std::string s;
    s.reserve(n * 2);
    for (unsigned i = 0; i < n; ++i) {
        // High four bits first: byte 0x3A gives '3', then 'a'.
        s.push_back(kHex[d[i] >> 4]);
        s.push_back(kHex[d[i] & 15]);
    }
    return s;
}

std::string_view Trim(std::string_view s) {
    const char* ws = " \t\r\n\v\f";
    auto b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    auto e = s.find_last_not_of(ws);
    // Both ends are inclusive, hence the + 1: " ab\n" has b = 1 and e = 2, which keeps two
    // characters.
    return s.substr(b, e - b + 1);
}

}  // namespace

std::string Md5Hex(std::string_view bytes) {
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    EVP_Digest(bytes.data(), bytes.size(), d, &n, EVP_md5(), nullptr);
    return Hex(d, n);
}

std::optional<std::string> Md5File(const std::filesystem::path& path, std::string* error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = "open " + path.string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    std::unique_ptr<EVP_MD_CTX, CtxFree> ctx(EVP_MD_CTX_new());
    EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr);
    char buf[64 * 1024];
    for (;;) {
        ssize_t r = ::read(fd, buf, sizeof buf);
        if (r < 0) {
            // A signal interrupted the read before it delivered data, so the same read is
            // repeated.
            if (errno == EINTR) continue;
            // Saved first, because close may overwrite errno before the message is built.
            int err = errno;
            ::close(fd);
            if (error) *error = "read " + path.string() + ": " + std::strerror(err);
            return std::nullopt;
        }
        if (r == 0) break;
        // Hashes just the r bytes delivered; after a short read the rest of buf holds older data.
        EVP_DigestUpdate(ctx.get(), buf, static_cast<std::size_t>(r));
    }
    ::close(fd);
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    EVP_DigestFinal_ex(ctx.get(), d, &n);
    return Hex(d, n);
}

Md5Stream::Md5Stream() : ctx_(EVP_MD_CTX_new()) {
    if (ctx_) EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(ctx_), EVP_md5(), nullptr);
}

Md5Stream::~Md5Stream() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_)); }

void Md5Stream::Update(const void* data, std::size_t size) {
    if (ctx_ && size) EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(ctx_), data, size);
}

std::string Md5Stream::FinishHex() {
    if (!ctx_) return {};
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(ctx_), d, &n);
    return Hex(d, n);
}

bool DigestEqualsIgnoreCase(std::string_view a, std::string_view b) {
    a = Trim(a);
    b = Trim(b);
    // Compared after trimming, so padding does not count; equal sizes also keep b[i] in range
    // below.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace engine::fs
