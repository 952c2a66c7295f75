// The page routines handed to the engine's codec. The engine's own OpenSSL routines look the
// cipher and the HMAC up by name, make a context and schedule the key again for every page read
// or written (about half of a page's cost); these keep one keyed context per direction for each
// connection and only set the page's IV or restart the MAC, and they draw the engine's random
// bytes a page's worth at a time. Every other routine (key derivation, sizes) stays the engine's.
#include "store/page_cipher.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <sqlite3.h>

#include <array>
#include <cstring>
#include <mutex>
#include <new>

// The codec's table of crypto routines, as the engine declares it (its header is not shipped with
// the amalgamation). Weak: a build linked with the engine without a codec has none of these.
extern "C" {
struct sqlcipher_provider {
  int (*activate)(void* ctx);
  int (*deactivate)(void* ctx);
  const char* (*get_provider_name)(void* ctx);
  int (*add_random)(void* ctx, void* buffer, int length);
  int (*random)(void* ctx, void* buffer, int length);
  int (*hmac)(void* ctx, int algorithm, unsigned char* hmac_key, int key_sz, unsigned char* in, int in_sz,
              unsigned char* in2, int in2_sz, unsigned char* out);
  int (*kdf)(void* ctx, int algorithm, const unsigned char* pass, int pass_sz, unsigned char* salt, int salt_sz,
             int workfactor, int key_sz, unsigned char* key);
  int (*cipher)(void* ctx, int mode, unsigned char* key, int key_sz, unsigned char* iv, unsigned char* in, int in_sz,
                unsigned char* out);
  const char* (*get_cipher)(void* ctx);
  int (*get_key_sz)(void* ctx);
  int (*get_iv_sz)(void* ctx);
  int (*get_block_sz)(void* ctx);
  int (*get_hmac_sz)(void* ctx, int algorithm);
  int (*ctx_init)(void** ctx);
  int (*ctx_free)(void** ctx);
  int (*fips_status)(void* ctx);
  const char* (*get_provider_version)(void* ctx);
};
__attribute__((weak)) int sqlcipher_register_provider(sqlcipher_provider* provider);
__attribute__((weak)) sqlcipher_provider* sqlcipher_get_provider(void);
__attribute__((weak)) int sqlcipher_openssl_setup(sqlcipher_provider* provider);
__attribute__((weak)) void* sqlcipher_malloc(sqlite3_uint64 size);
__attribute__((weak)) void sqlcipher_activate(void);
}

namespace zuvo::store {
namespace {

constexpr int kEncrypt = 1;  // the codec's mode for a page being written

// A key kept to tell whether a context is still keyed with the key the codec passes.
struct HeldKey {
  std::array<unsigned char, EVP_MAX_KEY_LENGTH> bytes{};
  int size = 0;  // 0: the context is not keyed

  bool is(const unsigned char* key, int key_size) const {
    return size != 0 && size == key_size && CRYPTO_memcmp(bytes.data(), key, static_cast<size_t>(size)) == 0;
  }
  bool hold(const unsigned char* key, int key_size) {
    forget();
    if (key_size <= 0 || static_cast<size_t>(key_size) > bytes.size()) return false;
    std::memcpy(bytes.data(), key, static_cast<size_t>(key_size));
    size = key_size;
    return true;
  }
  void forget() {
    OPENSSL_cleanse(bytes.data(), bytes.size());
    size = 0;
  }
};

// One connection's contexts: AES-256-CBC for each direction (their key schedules differ) and
// the HMAC, each keyed on first use and again only when the key changes.
struct KeyedContexts {
  void* engine_ctx = nullptr;  // what the engine's own initialiser gave, for its release
  EVP_CIPHER* aes = nullptr;
  EVP_MAC* mac = nullptr;
  EVP_CIPHER_CTX* encrypt = nullptr;
  EVP_CIPHER_CTX* decrypt = nullptr;
  EVP_MAC_CTX* hmac = nullptr;
  HeldKey encrypt_key;
  HeldKey decrypt_key;
  HeldKey hmac_key;
  int hmac_algorithm = -1;
  // Random bytes drawn from the engine's source a page's worth at a time: every page written
  // takes a fresh IV (and fills its reserve), which one call for each page made costly. Bytes
  // handed out are wiped and never handed out again.
  std::array<unsigned char, 4096> random_pool{};
  size_t random_used = 4096;  // nothing drawn yet

  ~KeyedContexts() {
    EVP_CIPHER_CTX_free(encrypt);
    EVP_CIPHER_CTX_free(decrypt);
    EVP_MAC_CTX_free(hmac);
    EVP_CIPHER_free(aes);
    EVP_MAC_free(mac);
    encrypt_key.forget();
    decrypt_key.forget();
    hmac_key.forget();
    OPENSSL_cleanse(random_pool.data(), random_pool.size());
  }
};

// The engine's own routines, copied once.
const sqlcipher_provider& engine_routines() {
  static const sqlcipher_provider routines = [] {
    sqlcipher_provider table{};
    sqlcipher_openssl_setup(&table);
    return table;
  }();
  return routines;
}

int keyed_init(void** ctx) {
  void* engine_ctx = nullptr;
  if (int rc = engine_routines().ctx_init(&engine_ctx); rc != SQLITE_OK) return rc;
  auto* contexts = new (std::nothrow) KeyedContexts{};
  if (contexts == nullptr) {
    engine_routines().ctx_free(&engine_ctx);
    return SQLITE_NOMEM;
  }
  contexts->engine_ctx = engine_ctx;
  contexts->aes = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
  contexts->mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
  contexts->encrypt = EVP_CIPHER_CTX_new();
  contexts->decrypt = EVP_CIPHER_CTX_new();
  contexts->hmac = contexts->mac == nullptr ? nullptr : EVP_MAC_CTX_new(contexts->mac);
  const bool made = contexts->aes != nullptr && contexts->mac != nullptr && contexts->encrypt != nullptr &&
                    contexts->decrypt != nullptr && contexts->hmac != nullptr;
  if (!made) {  // the keying fails, and the engine releases nothing after a failed initialiser
    delete contexts;
    engine_routines().ctx_free(&engine_ctx);
    return SQLITE_ERROR;
  }
  *ctx = contexts;
  return SQLITE_OK;
}

int keyed_free(void** ctx) {
  auto* contexts = static_cast<KeyedContexts*>(*ctx);
  void* engine_ctx = nullptr;
  if (contexts != nullptr) {
    engine_ctx = contexts->engine_ctx;
    delete contexts;
    *ctx = nullptr;
  }
  return engine_routines().ctx_free(&engine_ctx);
}

// One page through AES-256-CBC without padding, as the engine's routine does it.
int keyed_cipher(void* ctx, int mode, unsigned char* key, int key_sz, unsigned char* iv, unsigned char* in, int in_sz,
                 unsigned char* out) {
  auto* contexts = static_cast<KeyedContexts*>(ctx);
  EVP_CIPHER_CTX* cipher = mode == kEncrypt ? contexts->encrypt : contexts->decrypt;
  HeldKey& held = mode == kEncrypt ? contexts->encrypt_key : contexts->decrypt_key;
  // Keyed once; after that only the IV is set, which keeps the key schedule.
  const bool keyed = held.is(key, key_sz);
  if (!keyed && key_sz != EVP_CIPHER_get_key_length(contexts->aes)) return SQLITE_ERROR;
  if (EVP_CipherInit_ex2(cipher, keyed ? nullptr : contexts->aes, keyed ? nullptr : key, iv, mode == kEncrypt ? 1 : 0,
                         nullptr) != 1 ||
      EVP_CIPHER_CTX_set_padding(cipher, 0) != 1) {
    held.forget();
    return SQLITE_ERROR;
  }
  if (!keyed && !held.hold(key, key_sz)) return SQLITE_ERROR;
  int written = 0;
  int last = 0;
  if (EVP_CipherUpdate(cipher, out, &written, in, in_sz) != 1 ||
      EVP_CipherFinal_ex(cipher, out + written, &last) != 1 || written + last != in_sz) {
    held.forget();
    return SQLITE_ERROR;
  }
  return SQLITE_OK;
}

int pooled_random(void* ctx, void* buffer, int length) {
  auto* contexts = static_cast<KeyedContexts*>(ctx);
  auto& pool = contexts->random_pool;
  if (length < 0) return SQLITE_ERROR;
  const auto wanted = static_cast<size_t>(length);
  if (wanted > pool.size() / 4) return engine_routines().random(contexts->engine_ctx, buffer, length);
  if (pool.size() - contexts->random_used < wanted) {
    if (int rc = engine_routines().random(contexts->engine_ctx, pool.data(), static_cast<int>(pool.size()));
        rc != SQLITE_OK) {
      return rc;
    }
    contexts->random_used = 0;
  }
  unsigned char* taken = pool.data() + contexts->random_used;
  std::memcpy(buffer, taken, wanted);
  OPENSSL_cleanse(taken, wanted);
  contexts->random_used += wanted;
  return SQLITE_OK;
}

const char* digest_name(int algorithm) {
  switch (algorithm) {
    case 0: return "SHA1";
    case 1: return "SHA256";
    case 2: return "SHA512";
    default: return nullptr;
  }
}

// The HMAC of `in` then `in2` (the page and its number), as the engine's routine gives it.
int keyed_hmac(void* ctx, int algorithm, unsigned char* hmac_key, int key_sz, unsigned char* in, int in_sz,
               unsigned char* in2, int in2_sz, unsigned char* out) {
  auto* contexts = static_cast<KeyedContexts*>(ctx);
  const char* digest = digest_name(algorithm);
  if (in == nullptr || digest == nullptr) return SQLITE_ERROR;
  bool ok = false;
  if (contexts->hmac_algorithm == algorithm && contexts->hmac_key.is(hmac_key, key_sz)) {
    ok = EVP_MAC_init(contexts->hmac, nullptr, 0, nullptr) == 1;  // the same key: restart from it
  } else {
    contexts->hmac_algorithm = -1;
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char*>(digest), 0),
                                 OSSL_PARAM_construct_end()};
    ok = contexts->hmac_key.hold(hmac_key, key_sz) &&
         EVP_MAC_init(contexts->hmac, hmac_key, static_cast<size_t>(key_sz), params) == 1;
    if (ok) contexts->hmac_algorithm = algorithm;
  }
  size_t length = 0;
  ok = ok && EVP_MAC_update(contexts->hmac, in, static_cast<size_t>(in_sz)) == 1 &&
       (in2 == nullptr || EVP_MAC_update(contexts->hmac, in2, static_cast<size_t>(in2_sz)) == 1) &&
       EVP_MAC_final(contexts->hmac, out, &length, EVP_MAC_CTX_get_mac_size(contexts->hmac)) == 1;
  if (!ok) {
    contexts->hmac_key.forget();
    contexts->hmac_algorithm = -1;
    return SQLITE_ERROR;
  }
  return SQLITE_OK;
}

bool engine_has_codec() {
  return sqlcipher_register_provider != nullptr && sqlcipher_get_provider != nullptr &&
         sqlcipher_openssl_setup != nullptr && sqlcipher_malloc != nullptr && sqlcipher_activate != nullptr;
}

// The engine frees its table of routines and its own locks when its last keyed connection closes,
// and makes them anew at the next keying. One activation held for the life of the process keeps
// both, so the table registered here stays and the locks it is registered under stay valid.
void hold_engine() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The activation takes the engine's main lock and makes locks of its own, which would start
    // the engine under that lock; started first, it is not.
    (void)sqlite3_initialize();
    sqlcipher_activate();
  });
}

bool is_keyed(const sqlcipher_provider* routines) { return routines != nullptr && routines->cipher == &keyed_cipher; }

// The engine's own lock over registering its routines.
class EngineMainLock {
 public:
  EngineMainLock() : mutex_(sqlite3_mutex_alloc(SQLITE_MUTEX_STATIC_MAIN)) { sqlite3_mutex_enter(mutex_); }
  ~EngineMainLock() { sqlite3_mutex_leave(mutex_); }
  EngineMainLock(const EngineMainLock&) = delete;
  EngineMainLock& operator=(const EngineMainLock&) = delete;

 private:
  sqlite3_mutex* mutex_;
};

// Registers a copy of the engine's routines, the keyed ones in it when `keyed`. The engine frees
// the table it replaces.
void register_routines(bool keyed) {
  if (!engine_has_codec()) return;
  hold_engine();
  EngineMainLock lock;
  const sqlcipher_provider* current = sqlcipher_get_provider();
  if (current != nullptr && is_keyed(current) == keyed) return;
  auto* routines = static_cast<sqlcipher_provider*>(sqlcipher_malloc(sizeof(sqlcipher_provider)));
  if (routines == nullptr) return;  // the routines in place stay: the same file either way
  *routines = engine_routines();
  if (keyed) {
    routines->ctx_init = keyed_init;
    routines->ctx_free = keyed_free;
    routines->cipher = keyed_cipher;
    routines->hmac = keyed_hmac;
    routines->random = pooled_random;
  }
  sqlcipher_register_provider(routines);
}

}  // namespace

void use_keyed_page_cipher() { register_routines(true); }

void use_engine_page_cipher() { register_routines(false); }

bool keyed_page_cipher_in_use() {
  if (!engine_has_codec()) return false;
  hold_engine();
  EngineMainLock lock;
  return is_keyed(sqlcipher_get_provider());
}

}  // namespace zuvo::store
