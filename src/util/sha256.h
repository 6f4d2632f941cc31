// SHA-256 digests as 64 lower-case hexadecimal characters.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace lumara {

std::string sha256_hex(std::span<const std::uint8_t> bytes);
std::string sha256_hex(std::string_view text);

// Incremental form for data that arrives in pieces (downloads).
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void update(std::span<const std::uint8_t> bytes);
  std::string hex();  // finishes the digest

 private:
  void* context_;  // EVP_MD_CTX
};

}  // namespace lumara
