#pragma once
// Secrets kept on disk sealed: libsodium's secret box under a random key in
// "online.key" in the program folder (32 bytes, mode 0600, made on first
// use). A sealed text reads "sealed:" followed by the base64 of the nonce
// and the box. This protects a settings.db copied without its key file; it
// does not protect a copied program folder, whose key file opens it.
#include <optional>
#include <string>

namespace zozodi {

constexpr const char* kSealedPrefix = "sealed:";

// The sealed form; nothing when no key can be made.
std::optional<std::string> sealText(const std::string& folder, const std::string& clear);
// The clear text; nothing when the key file is missing or damaged or the
// box does not open.
std::optional<std::string> openSealedText(const std::string& folder, const std::string& sealed);
bool isSealedText(const std::string& text);

}  // namespace zozodi
