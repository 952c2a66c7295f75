// Sealing a secret to this machine: AES-256-GCM under a key derived with HKDF-SHA256 from
// /etc/machine-id. A sealed blob is "ZVK1", the 12-byte nonce, the ciphertext and the 16-byte tag;
// like the machine scope it stands for, it opens on this machine only.
#include <openssl/evp.h>
#include <openssl/kdf.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "platform/platform.h"

namespace zuvo::platform {
namespace {

// Checked in unseal_on_machine before anything else, so data that does not start with these four
// bytes is refused without reading the machine id.
constexpr std::string_view kMagic = "ZVK1";
constexpr size_t kNonceBytes = 12;
constexpr size_t kTagBytes = 16;

// Derives the same 32 bytes on every call on one machine, because HKDF-SHA256 is run on the id
// text with a fixed salt and info. That sameness is what lets unseal_on_machine open what
// seal_to_machine made. It fails if the file cannot be read, if the file is empty after trimming,
// or if any OpenSSL step fails.
std::expected<std::array<unsigned char, 32>, std::string> machine_key() {
  std::ifstream in("/etc/machine-id", std::ios::binary);
  if (!in) return std::unexpected(std::string("cannot read /etc/machine-id: ") + std::strerror(errno));
  std::string id{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
  // A file holding only newlines or spaces ends up here too, since the trimming above removed them
  // all.
  if (id.empty()) return std::unexpected(std::string("/etc/machine-id is empty"));

  std::array<unsigned char, 32> key{};
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr),
                                                                  EVP_PKEY_CTX_free);
  // Changing either string changes every derived key, so blobs sealed before the change would no
  // longer open. The `sizeof - 1` below leaves out the terminating NUL.
  static const unsigned char salt[] = "zuvo machine seal";
  static const unsigned char info[] = "zuvo database key v1";
  size_t length = key.size();
  if (!ctx || EVP_PKEY_derive_init(ctx.get()) <= 0 || EVP_PKEY_CTX_set_hkdf_md(ctx.get(), EVP_sha256()) <= 0 ||
      EVP_PKEY_CTX_set1_hkdf_salt(ctx.get(), salt, sizeof salt - 1) <= 0 ||
      EVP_PKEY_CTX_set1_hkdf_key(ctx.get(), reinterpret_cast<const unsigned char*>(id.data()),
                                 static_cast<int>(id.size())) <= 0 ||
      EVP_PKEY_CTX_add1_hkdf_info(ctx.get(), info, sizeof info - 1) <= 0 ||
      EVP_PKEY_derive(ctx.get(), key.data(), &length) <= 0 || length != key.size()) {
    // This is also reached when derivation yields a length other than 32.
    return std::unexpected(std::string("cannot derive the machine key"));
  }
  return key;
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

}  // namespace

// Each call draws a new random nonce, so sealing one secret twice gives different blobs. The
// output is 4 + 12 + n + 16 bytes; for example, a 32-byte secret becomes 64 bytes.
std::expected<std::string, std::string> seal_to_machine(std::string_view secret) {
  auto key = machine_key();
  if (!key) return std::unexpected(key.error());
  std::string out(kMagic);
  std::array<std::uint8_t, kNonceBytes> nonce{};
  random_bytes(nonce);
  out.append(reinterpret_cast<const char*>(nonce.data()), nonce.size());

  CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  // GCM produces exactly one ciphertext byte per plaintext byte, so the body has the secret's
  // size. The Final call writes nothing, but it must run before the tag can be read.
  std::string body(secret.size(), '\0');
  std::array<unsigned char, kTagBytes> tag{};
  int len = 0;
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key->data(), nonce.data()) != 1 ||
      EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(body.data()), &len,
                        reinterpret_cast<const unsigned char*>(secret.data()), static_cast<int>(secret.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), nullptr, &len) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, tag.data()) != 1) {
    return std::unexpected(std::string("cannot seal the secret"));
  }
  // The layout here is the one unseal_on_machine splits apart: magic, nonce, body, then tag.
  out += body;
  out.append(reinterpret_cast<const char*>(tag.data()), tag.size());
  return out;
}

std::expected<std::string, std::string> unseal_on_machine(std::string_view sealed) {
  // The smallest accepted blob is 32 bytes, which carries an empty body and so an empty secret.
  if (sealed.size() < kMagic.size() + kNonceBytes + kTagBytes || sealed.substr(0, kMagic.size()) != kMagic) {
    return std::unexpected(std::string("the sealed data is not in the expected format"));
  }
  auto key = machine_key();
  if (!key) return std::unexpected(key.error());
  auto nonce = reinterpret_cast<const unsigned char*>(sealed.data() + kMagic.size());
  // The body lies between the nonce and the tag. For example, a 64-byte blob has a 32-byte body
  // starting at offset 16.
  std::string_view body =
      sealed.substr(kMagic.size() + kNonceBytes, sealed.size() - kMagic.size() - kNonceBytes - kTagBytes);
  // The tag is copied out of the read-only view because the ctrl call takes a non-const pointer.
  std::string tag(sealed.substr(sealed.size() - kTagBytes));

  CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  std::string plain(body.size(), '\0');
  int len = 0;
  // The tag has to be set before the Final call, which is where it gets checked.
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key->data(), nonce) != 1 ||
      EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len,
                        reinterpret_cast<const unsigned char*>(body.data()), static_cast<int>(body.size())) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) != 1) {
    return std::unexpected(std::string("cannot open the sealed data"));
  }
  // The tag does not match, either because the key differs (another machine-id) or because some
  // byte was altered. The decrypted bytes are then dropped.
  if (EVP_DecryptFinal_ex(ctx.get(), nullptr, &len) != 1) {
    return std::unexpected(std::string("the sealed data was made on another computer or is damaged"));
  }
  return plain;
}

}  // namespace zuvo::platform
