// The hash rows: every registered hash at each size beside the libraries
// that have the algorithm. A run is a whole message: start, the buffer,
// digest, through a context each contestant made once. SHA as first
// published has no peer; it is set beside SHA-1, with the processor's SHA
// instructions where the peer uses them.
//
// OpenSSL runs through EVP and through its low-level MD4_*, MD5_*, SHA1_*
// and RIPEMD160_* calls; libgcrypt through a handle reset per message and
// through gcry_md_hash_buffer; rhash through a context reset per message;
// mhash through its algorithm's own routines on a state made once (its
// mhash_init allocates on every call).
#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "bench/peers.h"
#include "hash/hash.h"
#include "hash/hash_registry.h"
#include "protection/support.h"

#if VEXO_PEER_OPENSSL
// The low-level digest calls are deprecated in OpenSSL 3, and still its
// fastest interface for short messages.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/evp.h>
#include <openssl/md4.h>
#include <openssl/md5.h>
#include <openssl/ripemd.h>
#include <openssl/sha.h>
#endif
#if VEXO_PEER_CRYPTOPP
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/md4.h>
#include <cryptopp/md5.h>
#include <cryptopp/ripemd.h>
#include <cryptopp/sha.h>
#include <cryptopp/tiger.h>
#endif
#if VEXO_PEER_BOTAN
#include <botan/hash.h>
#endif
#if VEXO_PEER_NETTLE
#include <nettle/nettle-meta.h>
#endif
#if VEXO_PEER_GCRYPT
#include <gcrypt.h>
#endif
#if VEXO_PEER_TOMCRYPT
#include <tomcrypt.h>
#endif
#if VEXO_PEER_RHASH
#include <rhash.h>
#endif
#if VEXO_PEER_MHASH
#include <mhash.h>
// mhash keeps its HAVAL with a choice of passes, and the routines behind an
// algorithm's context, out of its public header.
extern "C" {
int havalInit(void* context, int passes, int bits);
int havalUpdate(void* context, const std::uint8_t* data, std::size_t size);
int havalFinal(void* context, std::uint8_t* digest);
mutils_word32 _mhash_get_state_size(hashid type);
INIT_FUNC _mhash_get_init_func(hashid type);
HASH_FUNC _mhash_get_hash_func(hashid type);
FINAL_FUNC _mhash_get_final_func(hashid type);
DEINIT_FUNC _mhash_get_deinit_func(hashid type);
}
#endif
#if VEXO_PEER_ZLIB
#include <zlib.h>
#endif

namespace vexo::bench {

namespace {

Work OurHash(const THashClass& cls) {
  TRef<THash> hash = cls.Create();
  return [hash](std::uint8_t* data, std::size_t size) {
    hash->Start();
    hash->Feed(data, static_cast<std::int64_t>(size));
    hash->Finish();
    Sink = hash->DigestBytes()[0];
  };
}

// ---- OpenSSL ----
#if VEXO_PEER_OPENSSL
Work OpenSSLHash(const char* name) {
  EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);
  if (md == nullptr) return {};
  std::shared_ptr<EVP_MD> owned(md, EVP_MD_free);
  std::shared_ptr<EVP_MD_CTX> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  return [owned, ctx](std::uint8_t* d, std::size_t size) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestInit_ex(ctx.get(), owned.get(), nullptr);
    EVP_DigestUpdate(ctx.get(), d, size);
    EVP_DigestFinal_ex(ctx.get(), out, &length);
  };
}

// One family of the low-level calls: Init, Update, Final on a context made once.
template <class Ctx, int (*Init)(Ctx*), int (*Update)(Ctx*, const void*, std::size_t),
          int (*Final)(unsigned char*, Ctx*)>
Work OpenSSLLowLevel() {
  auto ctx = std::make_shared<Ctx>();
  return [ctx](std::uint8_t* d, std::size_t size) {
    unsigned char out[64];
    Init(ctx.get());
    Update(ctx.get(), d, size);
    Final(out, ctx.get());
  };
}

// The low-level family of a class and its name; none for the others.
Contestant OpenSSLLowLevelOf(std::string_view cls) {
  if (cls == "THash_MD4") return {"OpenSSL MD4_*", OpenSSLLowLevel<MD4_CTX, MD4_Init, MD4_Update, MD4_Final>()};
  if (cls == "THash_MD5") return {"OpenSSL MD5_*", OpenSSLLowLevel<MD5_CTX, MD5_Init, MD5_Update, MD5_Final>()};
  if (cls == "THash_SHA1") return {"OpenSSL SHA1_*", OpenSSLLowLevel<SHA_CTX, SHA1_Init, SHA1_Update, SHA1_Final>()};
  if (cls == "THash_RipeMD160")
    return {"OpenSSL RIPEMD160_*",
            OpenSSLLowLevel<RIPEMD160_CTX, RIPEMD160_Init, RIPEMD160_Update, RIPEMD160_Final>()};
  return {};
}
#endif

// ---- Crypto++ ----
#if VEXO_PEER_CRYPTOPP
template <class H>
Work CryptoPPHash() {
  auto h = std::make_shared<H>();
  return [h](std::uint8_t* d, std::size_t size) {
    CryptoPP::byte out[H::DIGESTSIZE];
    h->Update(d, size);
    h->Final(out);
  };
}

Work CryptoPPHashOf(std::string_view cls) {
  if (cls == "THash_MD4") return CryptoPPHash<CryptoPP::Weak::MD4>();
  if (cls == "THash_MD5") return CryptoPPHash<CryptoPP::Weak::MD5>();
  if (cls == "THash_SHA1") return CryptoPPHash<CryptoPP::SHA1>();
  if (cls == "THash_RipeMD128") return CryptoPPHash<CryptoPP::RIPEMD128>();
  if (cls == "THash_RipeMD160") return CryptoPPHash<CryptoPP::RIPEMD160>();
  if (cls == "THash_RipeMD256") return CryptoPPHash<CryptoPP::RIPEMD256>();
  if (cls == "THash_RipeMD320") return CryptoPPHash<CryptoPP::RIPEMD320>();
  if (cls == "THash_Tiger") return CryptoPPHash<CryptoPP::Tiger>();
  return {};
}
#endif

// ---- Botan, nettle ----
#if VEXO_PEER_BOTAN
Work BotanHash(const char* name) {
  std::shared_ptr<Botan::HashFunction> h(Botan::HashFunction::create(name).release());
  if (!h) return {};
  return [h](std::uint8_t* d, std::size_t size) {
    std::uint8_t out[64];
    h->update(d, size);
    h->final(out);
  };
}
#endif

#if VEXO_PEER_NETTLE
const nettle_hash* NettleHashNamed(std::string_view name) {
  if (name == "md4") return &nettle_md4;
  if (name == "md5") return &nettle_md5;
  if (name == "sha1") return &nettle_sha1;
  if (name == "ripemd160") return &nettle_ripemd160;
  return nullptr;
}

Work NettleHash(const nettle_hash* h) {
  if (h == nullptr) return {};
  auto ctx = std::make_shared<std::vector<std::uint8_t>>(h->context_size);
  return [h, ctx](std::uint8_t* d, std::size_t size) {
    std::uint8_t out[64];
    h->init(ctx->data());
    h->update(ctx->data(), size, d);
    h->digest(ctx->data(), h->digest_size, out);
  };
}
#endif

// ---- libgcrypt ----
#if VEXO_PEER_GCRYPT
Work GcryptHandle(int algo) {
  if (algo == 0 || gcry_md_test_algo(algo) != 0) return {};
  gcry_md_hd_t handle = nullptr;
  if (gcry_md_open(&handle, algo, 0) != 0) return {};
  std::shared_ptr<gcry_md_handle> h(handle, gcry_md_close);
  return [h, algo](std::uint8_t* d, std::size_t size) {
    gcry_md_reset(h.get());
    gcry_md_write(h.get(), d, size);
    Sink = gcry_md_read(h.get(), algo)[0];
  };
}

Work GcryptBuffer(int algo) {
  if (algo == 0 || gcry_md_test_algo(algo) != 0) return {};
  return [algo](std::uint8_t* d, std::size_t size) {
    std::uint8_t out[64];
    gcry_md_hash_buffer(algo, out, d, size);
  };
}
#endif

// ---- libtomcrypt ----
#if VEXO_PEER_TOMCRYPT
Work TomcryptHash(const char* name) {
  const int index = find_hash(name);
  if (index < 0) return {};
  auto state = std::make_shared<hash_state>();
  return [index, state](std::uint8_t* d, std::size_t size) {
    std::uint8_t out[128];
    hash_descriptor[index].init(state.get());
    hash_descriptor[index].process(state.get(), d, static_cast<unsigned long>(size));
    hash_descriptor[index].done(state.get(), out);
  };
}
#endif

// ---- rhash, mhash, zlib, a plain table ----
#if VEXO_PEER_RHASH
Work RHash(unsigned id) {
  if (id == 0) return {};
  std::shared_ptr<rhash_context> ctx(rhash_init(id), rhash_free);
  if (!ctx) return {};
  return [ctx](std::uint8_t* d, std::size_t size) {
    unsigned char out[130];
    rhash_reset(ctx.get());
    rhash_update(ctx.get(), d, size);
    rhash_final(ctx.get(), out);
  };
}
#endif

#if VEXO_PEER_MHASH
// HAVAL with the passes our class of that digest size uses by default.
Work MHashHaval(std::string_view cls) {
  const int bits = std::stoi(std::string(cls.substr(cls.size() - 3)));
  const int passes = bits <= 160 ? 3 : bits <= 224 ? 4 : 5;
  auto context = std::make_shared<std::array<std::uint64_t, 128>>();
  return [bits, passes, context](std::uint8_t* d, std::size_t size) {
    std::uint8_t out[32];
    havalInit(context->data(), passes, bits);
    havalUpdate(context->data(), d, size);
    havalFinal(context->data(), out);
  };
}

// What mhash_init, mhash and mhash_deinit do, on a state made once.
Work MHash(int id) {
  if (id < 0) return {};
  const auto type = static_cast<hashid>(id);
  const INIT_FUNC init = _mhash_get_init_func(type);
  const HASH_FUNC update = _mhash_get_hash_func(type);
  const FINAL_FUNC final = _mhash_get_final_func(type);
  const DEINIT_FUNC deinit = _mhash_get_deinit_func(type);
  if (init == nullptr || update == nullptr) return {};
  auto state = std::make_shared<std::vector<std::uint64_t>>(_mhash_get_state_size(type) / 8 + 1);
  return [init, update, final, deinit, state](std::uint8_t* d, std::size_t size) {
    unsigned char out[128];
    init(state->data());
    update(state->data(), d, static_cast<int>(size));
    if (final != nullptr) final(state->data());
    if (deinit != nullptr) deinit(state->data(), out);
  };
}
#endif

// CRC-16/ARC one table step per byte: the plain coder the CRC-16s of ours
// are set beside (for CCITT, another polynomial at the same work).
Work PlainCrc16() {
  static const auto table = [] {
    std::array<std::uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
      unsigned c = i;
      for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ 0xA001 : c >> 1;
      t[i] = static_cast<std::uint16_t>(c);
    }
    return t;
  }();
  return [](std::uint8_t* d, std::size_t size) {
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) crc = static_cast<std::uint16_t>((crc >> 8) ^ table[(crc ^ d[i]) & 0xFF]);
    Sink = crc;
  };
}

// What each library calls a hash of ours; null or 0: it lacks it.
struct HashNames {
  std::string_view Ours;
  const char* OpenSSL;
  const char* Botan;
  const char* Nettle;
  int Gcrypt;
  const char* Tomcrypt;
  unsigned RHash;
  int MHash;
};

#if VEXO_PEER_GCRYPT
#define VEXO_GCRY(x) GCRY_MD_##x
#else
#define VEXO_GCRY(x) 0
#endif
#if VEXO_PEER_RHASH
#define VEXO_RHASH(x) RHASH_##x
#else
#define VEXO_RHASH(x) 0
#endif
#if VEXO_PEER_MHASH
#define VEXO_MHASH(x) MHASH_##x
#else
#define VEXO_MHASH(x) -1
#endif

const HashNames HashTable[] = {
    {"THash_MD4", "MD4", "MD4", "md4", VEXO_GCRY(MD4), "md4", VEXO_RHASH(MD4), VEXO_MHASH(MD4)},
    {"THash_MD5", "MD5", "MD5", "md5", VEXO_GCRY(MD5), "md5", VEXO_RHASH(MD5), VEXO_MHASH(MD5)},
    {"THash_SHA1", "SHA1", "SHA-160", "sha1", VEXO_GCRY(SHA1), "sha1", VEXO_RHASH(SHA1), VEXO_MHASH(SHA1)},
    {"THash_RipeMD128", nullptr, nullptr, nullptr, 0, "rmd128", 0, VEXO_MHASH(RIPEMD128)},
    {"THash_RipeMD160", "RIPEMD160", "RIPEMD-160", "ripemd160", VEXO_GCRY(RMD160), "rmd160", VEXO_RHASH(RIPEMD160),
     VEXO_MHASH(RIPEMD160)},
    {"THash_RipeMD256", nullptr, nullptr, nullptr, 0, "rmd256", 0, VEXO_MHASH(RIPEMD256)},
    {"THash_RipeMD320", nullptr, nullptr, nullptr, 0, "rmd320", 0, VEXO_MHASH(RIPEMD320)},
    {"THash_Tiger", nullptr, "Tiger(24,3)", nullptr, VEXO_GCRY(TIGER), "tiger", VEXO_RHASH(TIGER), VEXO_MHASH(TIGER)},
    {"THash_Snefru", nullptr, nullptr, nullptr, 0, nullptr, VEXO_RHASH(SNEFRU256), VEXO_MHASH(SNEFRU256)},
    {"THash_CRC32", nullptr, nullptr, nullptr, VEXO_GCRY(CRC32), nullptr, VEXO_RHASH(CRC32), VEXO_MHASH(CRC32B)},
    {"THash_CRC16_CCITT", nullptr, nullptr, nullptr, 0, nullptr, 0, -1},
    {"Thash_CRC16_Standard", nullptr, nullptr, nullptr, 0, nullptr, 0, -1},
    {"THash_Haval128", nullptr, nullptr, nullptr, 0, nullptr, 0, -1},
    {"THash_Haval160", nullptr, nullptr, nullptr, 0, nullptr, 0, -1},
    {"THash_Haval192", nullptr, nullptr, nullptr, 0, nullptr, 0, -1},
    {"THash_Haval224", nullptr, nullptr, nullptr, 0, nullptr, 0, -1},
    {"THash_Haval256", nullptr, nullptr, nullptr, 0, nullptr, 0, -1},
};

// The peers of a hash class (by its class name).
std::vector<Contestant> HashPeers(const std::string& className) {
  std::vector<Contestant> peers;
  const HashNames* n = nullptr;
  for (const auto& h : HashTable)
    if (h.Ours == className) n = &h;
  if (n == nullptr) return peers;
#if VEXO_PEER_OPENSSL
  if (n->OpenSSL != nullptr) Add(peers, "OpenSSL EVP", OpenSSLHash(n->OpenSSL));
  Contestant lowLevel = OpenSSLLowLevelOf(className);
  Add(peers, lowLevel.Library.c_str(), std::move(lowLevel.Run));
#endif
#if VEXO_PEER_CRYPTOPP
  Add(peers, "Crypto++", CryptoPPHashOf(className));
#endif
#if VEXO_PEER_BOTAN
  if (n->Botan != nullptr) Add(peers, "Botan", BotanHash(n->Botan));
#endif
#if VEXO_PEER_NETTLE
  if (n->Nettle != nullptr) Add(peers, "nettle", NettleHash(NettleHashNamed(n->Nettle)));
#endif
#if VEXO_PEER_GCRYPT
  Add(peers, "libgcrypt", GcryptHandle(n->Gcrypt));
  Add(peers, "libgcrypt hash_buffer", GcryptBuffer(n->Gcrypt));
#endif
#if VEXO_PEER_TOMCRYPT
  if (n->Tomcrypt != nullptr) Add(peers, "libtomcrypt", TomcryptHash(n->Tomcrypt));
#endif
#if VEXO_PEER_RHASH
  Add(peers, "rhash", RHash(n->RHash));
#endif
#if VEXO_PEER_MHASH
  Add(peers, "mhash", className.starts_with("THash_Haval") ? MHashHaval(className) : MHash(n->MHash));
#endif
#if VEXO_PEER_ZLIB
  if (className == "THash_CRC32")
    Add(peers, "zlib", [](std::uint8_t* d, std::size_t size) { Sink = crc32(0, d, static_cast<uInt>(size)); });
#endif
  if (className.find("CRC16") != std::string::npos) Add(peers, "plain table", PlainCrc16());
  return peers;
}

}  // namespace

void AddHashRows(const std::string& filter) {
  for (const auto& entry : HashRegistry().Entries()) {
    const THashClass* cls = entry.Class;
    const std::string name = ShortClassName(cls);
    if (!Wanted(filter, name)) continue;
    const bool sha0 = cls->Name == "THash_SHA";
    const bool ccitt = cls->Name == "THash_CRC16_CCITT";
    const std::string note = sha0 ? "peers: SHA-1" : ccitt ? "peer: the CRC-16/ARC table" : "";
    for (std::size_t size : Sizes)
      AddRow(name, size, OurHash(*cls), HashPeers(sha0 ? "THash_SHA1" : std::string(cls->Name)), note);
  }
}

}  // namespace vexo::bench
