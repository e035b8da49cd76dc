/*
 * Seals and opens short texts with libsodium's secret box, under a key file in the given folder.
 * sealText reads the key, or makes one when the file is missing or the wrong length. It encrypts
 * under a fresh random nonce, base64-encodes nonce and box together, and puts the prefix in front.
 * openSealedText reverses this but never makes a key. Both wipe their copy of the key after use.
 */
#include "zozodi/online/SealedText.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <vector>

#include "platform/log.h"
#include "platform/regular_file.h"

namespace zozodi {

namespace {

// Reading and making the key happen under this lock, so two sealers in the process cannot both
// find no key and write different ones.
std::mutex g_KeyLock;

bool ready() {
    // The static runs sodium_init once, on the first call; a failure is kept and makes every later
    // call give nothing.
    static const bool ok = sodium_init() >= 0;
    return ok;
}

std::string keyPath(const std::string& folder) { return folder + "/online.key"; }

// The key, or nothing when the file is missing or not a key.
std::optional<std::vector<unsigned char>> readKey(const std::string& folder) {
    const int fd = platform::open_regular_file(keyPath(folder), O_RDONLY);
    if (fd < 0) return std::nullopt;
    // The buffer is one byte longer than a key, so a longer file reads 33 bytes and is rejected;
    // only an exact 32-byte file is taken.
    std::vector<unsigned char> key(crypto_secretbox_KEYBYTES + 1);
    const ssize_t n = ::read(fd, key.data(), key.size());
    ::close(fd);
    // A short file, a longer file and a read error (-1) all give nothing.
    if (n != static_cast<ssize_t>(crypto_secretbox_KEYBYTES)) return std::nullopt;
    key.resize(crypto_secretbox_KEYBYTES);
    return key;
}

std::optional<std::vector<unsigned char>> makeKey(const std::string& folder) {
    std::vector<unsigned char> key(crypto_secretbox_KEYBYTES);
    crypto_secretbox_keygen(key.data());
    const std::string path = keyPath(folder);
    const std::string temp = path + ".tmp";
    // The key is written to a temporary file and then renamed, so "online.key" holds either no key
    // or a whole one. O_TRUNC empties a leftover temporary file.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return std::nullopt;
    ::fchmod(fd, 0600);
    const bool written = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size());
    // A short write, a failed close or a failed rename removes the temporary file, and the new key
    // is not used.
    if (::close(fd) != 0 || !written || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return std::nullopt;
    }
    platform::log_printf("online.key: made a new key");
    return key;
}

}  // namespace

// rfind from position 0 matches only at the start, so this is a starts-with test.
bool isSealedText(const std::string& text) { return text.rfind(kSealedPrefix, 0) == 0; }

std::optional<std::string> sealText(const std::string& folder, const std::string& clear) {
    if (!ready()) return std::nullopt;
    std::lock_guard lock(g_KeyLock);
    auto key = readKey(folder);
    if (!key) key = makeKey(folder);
    if (!key) return std::nullopt;
    // The layout is nonce, then MAC, then ciphertext: a 5-byte text takes 24 + 16 + 5 = 45 bytes.
    std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + clear.size());
    randombytes_buf(box.data(), crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(box.data() + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(clear.data()),
                          clear.size(), box.data(), key->data());
    std::string text(sodium_base64_encoded_len(box.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), box.data(), box.size(), sodium_base64_VARIANT_ORIGINAL);
    // The encoded length counts a terminating NUL, so the string is cut back to the characters
    // actually written.
    text.resize(std::char_traits<char>::length(text.c_str()));
    sodium_memzero(key->data(), key->size());
    return kSealedPrefix + text;
}

std::optional<std::string> openSealedText(const std::string& folder, const std::string& sealed) {
    if (!ready() || !isSealedText(sealed)) return std::nullopt;
    const std::string b64 = sealed.substr(std::char_traits<char>::length(kSealedPrefix));
    // Decoded data is never longer than its base64 text, so this buffer is always large enough.
    std::vector<unsigned char> box(b64.size());
    size_t length = 0;
    if (sodium_base642bin(box.data(), box.size(), b64.data(), b64.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;
    // Anything shorter than nonce plus MAC cannot be a box.
    if (length < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) return std::nullopt;
    std::optional<std::vector<unsigned char>> key;
    {
        std::lock_guard lock(g_KeyLock);
        key = readKey(folder);
    }
    if (!key) return std::nullopt;
    // A 45-byte box leaves 45 - 24 - 16 = 5 bytes of clear text.
    std::string clear(length - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
    const bool ok = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(clear.data()),
                                               box.data() + crypto_secretbox_NONCEBYTES,
                                               length - crypto_secretbox_NONCEBYTES, box.data(), key->data()) == 0;
    sodium_memzero(key->data(), key->size());
    // A wrong key or an altered text fails authentication and gives nothing.
    if (!ok) return std::nullopt;
    return clear;
}

}  // namespace zozodi
