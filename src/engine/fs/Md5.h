// Md5: digests of byte strings and of files, as 32 lower-case hexadecimal digits. Files are
// read in fixed-size pieces, so a bundle of any size is hashed without holding it in memory.
// Thread-safe (no shared state).
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine::fs {

std::string Md5Hex(std::string_view bytes);

// nullopt when the file cannot be read; `*error` then names the path and the reason.
std::optional<std::string> Md5File(const std::filesystem::path& path, std::string* error = nullptr);

// Digest of bytes that arrive in pieces (a body hashed while it streams to disk).
class Md5Stream {
public:
    Md5Stream();
    ~Md5Stream();
    Md5Stream(const Md5Stream&) = delete;
    Md5Stream& operator=(const Md5Stream&) = delete;
    void Update(const void* data, std::size_t size);
    // The digest of everything so far; the stream is then spent.
    std::string FinishHex();

private:
    void* ctx_;  // EVP_MD_CTX
};

// Compares two hexadecimal digests ignoring letter case and surrounding white space.
bool DigestEqualsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace engine::fs
