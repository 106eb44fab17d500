// The key derivation rows: HMAC over SHA-1 and RIPEMD-160 of one message at
// each size, under a key set once (every run starts from the states after
// the key blocks, at every contestant), and PBKDF2 over both, one derivation
// of 20 bytes (a single PBKDF2 block, Iterations MACs) per call.
#include <memory>
#include <string>

#include "bench/peers.h"
#include "hash/hash_registry.h"
#include "hash/hmac.h"
#include "hash/pbkdf2.h"
#include "hash/ripemd.h"
#include "hash/sha.h"

#if VEXO_PEER_OPENSSL
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#endif
#if VEXO_PEER_CRYPTOPP
#include <cryptopp/hmac.h>
#include <cryptopp/pwdbased.h>
#include <cryptopp/ripemd.h>
#include <cryptopp/sha.h>
#endif
#if VEXO_PEER_BOTAN
#include <botan/mac.h>
#include <botan/pwdhash.h>
#endif
#if VEXO_PEER_NETTLE
#include <nettle/hmac.h>
#include <nettle/pbkdf2.h>
#endif
#if VEXO_PEER_GCRYPT
#include <gcrypt.h>
#endif

namespace vexo::bench {

namespace {

// The same count goes to every contestant and into the row name that AddKdfRows builds, so
// changing it here keeps the work and its label in step.
constexpr std::uint32_t Iterations = 100000;
const std::string Passphrase = "correct horse battery staple";
const std::uint8_t Salt[16] = {0x5a, 0x17, 0x3c, 0x99, 0x01, 0xfe, 0x42, 0x7d,
                               0x88, 0x13, 0xc0, 0x6b, 0x2e, 0xd4, 0x90, 0x35};
// Each contestant reads this many bytes from the start of Key, so Key must be at least that long.
// 20 bytes is below the 64-byte block of both hashes, so HMAC pads the key and does not hash it
// first.
constexpr std::size_t MacKeySize = 20;
// 20 bytes is exactly one digest of SHA-1 or RIPEMD-160. Asking for 21 would make PBKDF2 compute a
// second block and double the work per call.
constexpr std::size_t DerivedSize = 20;

// What each library calls the hashes these rows run over.
struct KdfHash {
  const char* Name;  // the row's name
  // A pointer to the accessor, so the class is asked for when a row is built and not while this
  // table is initialized.
  const THashClass& (*Ours)();
  const char* OpenSSL;
  const char* Botan;
  // The branches on this flag have two ways only: false means RIPEMD-160. A third hash needs new
  // branches as well as a new table entry.
  bool Sha1;  // nettle and Crypto++ are given the hash as a type
  // libgcrypt numbers digests and MACs separately: its PBKDF2 takes the first, its HMAC the
  // second.
  int GcryptMd, GcryptMac;
};

#if VEXO_PEER_GCRYPT
// One use expands to two initializers and fills GcryptMd and GcryptMac together. In a build
// without libgcrypt the arguments are dropped, so their names need not exist.
#define VEXO_GCRY(md, mac) md, mac
#else
#define VEXO_GCRY(md, mac) 0, 0
#endif

const KdfHash KdfHashes[] = {
    {"SHA1", &THash_SHA1::StaticClass, "SHA1", "SHA-160", true, VEXO_GCRY(GCRY_MD_SHA1, GCRY_MAC_HMAC_SHA1)},
    {"RipeMD160", &THash_RipeMD160::StaticClass, "RIPEMD160", "RIPEMD-160", false,
     VEXO_GCRY(GCRY_MD_RMD160, GCRY_MAC_HMAC_RMD160)},
};

// ---- HMAC of one message ----

Work OurHmac(const KdfHash& h) {
  // The key is set here, outside the measured call. Nothing is reset between calls, so the closure
  // relies on Finish leaving the object ready for the next message under the same key.
  auto mac = std::make_shared<THMAC>(h.Ours(), Key, MacKeySize);
  return [mac](std::uint8_t* d, std::size_t size) {
    std::uint8_t out[64];
    mac->Feed(d, static_cast<std::int64_t>(size));
    mac->Finish(out);
  };
}

// Each block sets up one library and adds it only when its set-up succeeds, so the list can be
// shorter than the set of libraries built in.
std::vector<Contestant> HmacPeers(const KdfHash& h) {
  std::vector<Contestant> peers;
#if VEXO_PEER_OPENSSL
  {
    std::shared_ptr<EVP_MAC> hmac(EVP_MAC_fetch(nullptr, "HMAC", nullptr), EVP_MAC_free);
    std::shared_ptr<EVP_MAC_CTX> ctx(EVP_MAC_CTX_new(hmac.get()), EVP_MAC_CTX_free);
    // The parameter constructor wants a writable char pointer, hence the copy. The length 0 passed
    // with it makes OpenSSL measure the string itself.
    std::string digest = h.OpenSSL;
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest.data(), 0),
                                 OSSL_PARAM_construct_end()};
    if (EVP_MAC_init(ctx.get(), Key, MacKeySize, params) == 1)
      Add(peers, "OpenSSL EVP", [hmac, ctx](std::uint8_t* d, std::size_t size) {
        unsigned char out[EVP_MAX_MD_SIZE];
        std::size_t length = 0;
        // A null key restarts the MAC with the key it already holds. Without this call the second
        // message would go to a context that is already finalized.
        EVP_MAC_init(ctx.get(), nullptr, 0, nullptr);
        EVP_MAC_update(ctx.get(), d, size);
        EVP_MAC_final(ctx.get(), out, &length, sizeof out);
      });
  }
#endif
#if VEXO_PEER_CRYPTOPP
  // The generic parameter accepts the pointer to either HMAC type. Final also restarts the object,
  // so the next Update begins a new message.
  const auto cryptopp = [](auto mac) -> Work {
    return [mac](std::uint8_t* d, std::size_t size) {
      CryptoPP::byte out[64];
      mac->Update(d, size);
      mac->Final(out);
    };
  };
  if (h.Sha1)
    Add(peers, "Crypto++", cryptopp(std::make_shared<CryptoPP::HMAC<CryptoPP::SHA1>>(Key, MacKeySize)));
  else
    Add(peers, "Crypto++", cryptopp(std::make_shared<CryptoPP::HMAC<CryptoPP::RIPEMD160>>(Key, MacKeySize)));
#endif
#if VEXO_PEER_BOTAN
  // The lookup name is composed at run time, for example "HMAC(SHA-160)". A null result leaves
  // Botan out of the row.
  if (std::shared_ptr<Botan::MessageAuthenticationCode> mac =
          Botan::MessageAuthenticationCode::create(std::string("HMAC(") + h.Botan + ")")) {
    mac->set_key(Key, MacKeySize);
    Add(peers, "Botan", [mac](std::uint8_t* d, std::size_t size) {
      std::uint8_t out[64];
      mac->update(d, size);
      mac->final(out);
    });
  }
#endif
#if VEXO_PEER_NETTLE
  if (h.Sha1) {
    auto ctx = std::make_shared<hmac_sha1_ctx>();
    hmac_sha1_set_key(ctx.get(), MacKeySize, Key);
    Add(peers, "nettle", [ctx](std::uint8_t* d, std::size_t size) {
      std::uint8_t out[SHA1_DIGEST_SIZE];
      hmac_sha1_update(ctx.get(), size, d);
      // The digest call also returns the context to its keyed start, which is why no explicit
      // reset appears here.
      hmac_sha1_digest(ctx.get(), sizeof out, out);
    });
  } else {
    auto ctx = std::make_shared<hmac_ripemd160_ctx>();
    hmac_ripemd160_set_key(ctx.get(), MacKeySize, Key);
    Add(peers, "nettle", [ctx](std::uint8_t* d, std::size_t size) {
      std::uint8_t out[RIPEMD160_DIGEST_SIZE];
      hmac_ripemd160_update(ctx.get(), size, d);
      hmac_ripemd160_digest(ctx.get(), sizeof out, out);
    });
  }
#endif
#if VEXO_PEER_GCRYPT
  gcry_mac_hd_t handle = nullptr;
  if (gcry_mac_open(&handle, h.GcryptMac, 0, nullptr) == 0) {
    // Ownership is taken before the key is set, so the handle is closed even when setting the key
    // fails.
    std::shared_ptr<gcry_mac_handle> mac(handle, gcry_mac_close);
    if (gcry_mac_setkey(handle, Key, MacKeySize) == 0)
      Add(peers, "libgcrypt", [mac](std::uint8_t* d, std::size_t size) {
        std::uint8_t out[64];
        // Read and written by gcry_mac_read: the room in the buffer on entry, the MAC's length on
        // return. It therefore has to be set again for each message.
        std::size_t length = sizeof out;
        gcry_mac_reset(mac.get());
        gcry_mac_write(mac.get(), d, size);
        gcry_mac_read(mac.get(), out, &length);
      });
  }
#endif
  (void)h;
  return peers;
}

// ---- PBKDF2, one derivation per call ----

Work OurPbkdf2(const KdfHash& h) {
  // The closure keeps a reference, so the class object has to outlive it.
  const THashClass& cls = h.Ours();
  return [&cls](std::uint8_t*, std::size_t) {
    const TSecureBytes key = Pbkdf2(cls, Passphrase, Salt, Iterations, DerivedSize);
    // Storing one byte of the result gives the derivation a use outside the closure.
    Sink = key.data()[0];
  };
}

std::vector<Contestant> Pbkdf2Peers(const KdfHash& h) {
  std::vector<Contestant> peers;
#if VEXO_PEER_OPENSSL
  // The digest is fetched once and kept alive by the closure, so the lookup stays out of the
  // measured time.
  if (std::shared_ptr<EVP_MD> md{EVP_MD_fetch(nullptr, h.OpenSSL, nullptr), EVP_MD_free})
    Add(peers, "OpenSSL", [md](std::uint8_t*, std::size_t) {
      unsigned char out[DerivedSize];
      PKCS5_PBKDF2_HMAC(Passphrase.data(), static_cast<int>(Passphrase.size()), Salt, sizeof Salt,
                        static_cast<int>(Iterations), md.get(), sizeof out, out);
    });
#endif
#if VEXO_PEER_CRYPTOPP
  const auto cryptopp = [](auto kdf) -> Work {
    return [kdf](std::uint8_t*, std::size_t) {
      CryptoPP::byte out[DerivedSize];
      // The third argument is a purpose byte, which this derivation function ignores.
      kdf->DeriveKey(out, sizeof out, 0, reinterpret_cast<const CryptoPP::byte*>(Passphrase.data()),
                     Passphrase.size(), Salt, sizeof Salt, Iterations);
    };
  };
  if (h.Sha1)
    Add(peers, "Crypto++", cryptopp(std::make_shared<CryptoPP::PKCS5_PBKDF2_HMAC<CryptoPP::SHA1>>()));
  else
    Add(peers, "Crypto++", cryptopp(std::make_shared<CryptoPP::PKCS5_PBKDF2_HMAC<CryptoPP::RIPEMD160>>()));
#endif
#if VEXO_PEER_BOTAN
  if (auto family = Botan::PasswordHashFamily::create(std::string("PBKDF2(") + h.Botan + ")")) {
    // The iteration count is fixed here instead of being tuned to a running time, so Botan does
    // the same work as the others.
    std::shared_ptr<Botan::PasswordHash> kdf(family->from_params(Iterations).release());
    Add(peers, "Botan", [kdf](std::uint8_t*, std::size_t) {
      std::uint8_t out[DerivedSize];
      kdf->derive_key(out, sizeof out, Passphrase.data(), Passphrase.size(), Salt, sizeof Salt);
    });
  }
#endif
#if VEXO_PEER_NETTLE
  // Only SHA-1 gets a nettle contestant here; the RIPEMD-160 row goes without one.
  if (h.Sha1)
    Add(peers, "nettle", [](std::uint8_t*, std::size_t) {
      std::uint8_t out[DerivedSize];
      pbkdf2_hmac_sha1(Passphrase.size(), reinterpret_cast<const std::uint8_t*>(Passphrase.data()), Iterations,
                       sizeof Salt, Salt, sizeof out, out);
    });
#endif
#if VEXO_PEER_GCRYPT
  Add(peers, "libgcrypt", [md = h.GcryptMd](std::uint8_t*, std::size_t) {
    std::uint8_t out[DerivedSize];
    // The subalgorithm of GCRY_KDF_PBKDF2 is the digest's id, not the id of the HMAC built on it.
    gcry_kdf_derive(Passphrase.data(), Passphrase.size(), GCRY_KDF_PBKDF2, md, Salt, sizeof Salt, Iterations,
                    sizeof out, out);
  });
#endif
  (void)h;
  return peers;
}

}  // namespace

// Contestants are built anew for each HMAC size, so no MAC state passes from one row to the next.
// A derivation has no message, so its row has size 0 and its closures ignore the buffer.
void AddKdfRows(const std::string& filter) {
  for (const KdfHash& h : KdfHashes) {
    const std::string hmac = std::string("HMAC-") + h.Name;
    if (Wanted(filter, hmac))
      for (std::size_t size : Sizes) AddRow(hmac, size, OurHmac(h), HmacPeers(h));
    const std::string pbkdf2 = std::string("PBKDF2-HMAC-") + h.Name + " " + std::to_string(Iterations) + " iterations";
    if (Wanted(filter, pbkdf2)) AddRow(pbkdf2, 0, OurPbkdf2(h), Pbkdf2Peers(h), "20 bytes, one block");
  }
}

}  // namespace vexo::bench
