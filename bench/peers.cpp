/*
 * Builds, for a cipher, hash or text format of ours, the list of routines in other libraries that
 * do the same job. A class name is looked up in a table of each library's names, and a factory per
 * library turns the entry into a closure over a buffer. Ciphers are keyed in the factory and work
 * in place, whereas hashes start afresh in every call. A factory that cannot serve the request
 * returns an empty closure, which Add drops. InitPeers has to run first, because several lookups
 * search what it loads or registers.
 */
#include "bench/peers.h"

#include <cstring>
#include <map>
#include <memory>
#include <string_view>

#if VEXO_PEER_OPENSSL
#include <openssl/evp.h>
#include <openssl/provider.h>
#endif
#if VEXO_PEER_CRYPTOPP
// Has to precede the Crypto++ headers: it makes md4.h and md5.h provide the CryptoPP::Weak names
// that HashPeers uses.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/3way.h>
#include <cryptopp/algparam.h>
#include <cryptopp/argnames.h>
#include <cryptopp/base64.h>
#include <cryptopp/blowfish.h>
#include <cryptopp/gost.h>
#include <cryptopp/hex.h>
#include <cryptopp/idea.h>
#include <cryptopp/md4.h>
#include <cryptopp/md5.h>
#include <cryptopp/modes.h>
#include <cryptopp/ripemd.h>
#include <cryptopp/safer.h>
#include <cryptopp/sha.h>
#include <cryptopp/shark.h>
#include <cryptopp/square.h>
#include <cryptopp/tea.h>
#include <cryptopp/tiger.h>
#include <cryptopp/twofish.h>
#endif
#if VEXO_PEER_BOTAN
#include <botan/base64.h>
#include <botan/block_cipher.h>
#include <botan/cipher_mode.h>
#include <botan/hash.h>
#include <botan/hex.h>
#endif
#if VEXO_PEER_NETTLE
#include <nettle/base16.h>
#include <nettle/base64.h>
#include <nettle/blowfish.h>
#include <nettle/cbc.h>
#include <nettle/cfb.h>
#include <nettle/nettle-meta.h>
#include <nettle/twofish.h>
// nettle names its routines through macros; libtomcrypt has functions of the
// same short names. The nettle code below uses the full names.
#undef cbc_encrypt
#undef cbc_decrypt
#undef cfb_encrypt
#undef cfb_decrypt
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
// mhash keeps its HAVAL with a choice of passes out of its public header.
extern "C" {
// Declared by hand with C linkage, so the linker cannot check these signatures against the
// library; they must match it exactly.
int havalInit(void* context, int passes, int bits);
int havalUpdate(void* context, const std::uint8_t* data, std::size_t size);
int havalFinal(void* context, std::uint8_t* digest);
}
#endif
#if VEXO_PEER_ZLIB
#include <zlib.h>
#endif

namespace vexo::bench {

namespace {

// As long as the longest key in CipherTable, 32 bytes for TCipher_Gost. The other ciphers read
// only their first KeyBytes bytes, for example 8 for TCipher_SAFER_K64.
const std::uint8_t Key[32] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0xfe, 0xdc, 0xba,
                              0x98, 0x76, 0x54, 0x32, 0x10, 0x0f, 0x1e, 0x2d, 0x3c, 0x4b, 0x5a,
                              0x69, 0x78, 0x87, 0x96, 0xa5, 0xb4, 0xc3, 0xd2, 0xe1, 0xf0};
// 16 bytes cover the largest block among the ciphers here. Those with 8-byte blocks read only the
// first half.
const std::uint8_t IV[16] = {};

// Where checksums that return their value are stored, so the call stays.
volatile unsigned long benchmark_sink = 0;

// False for Op::Cfb8Decode as well, so the factories below open that mode in the decrypting
// direction.
bool IsEncode(Op op) { return op == Op::EcbEncode || op == Op::CbcEncode; }

// What each library calls a cipher of ours, with its key length and rounds
// (0: the library's default). An empty name: the library lacks it.
struct CipherNames {
  // Compared as a whole with the class name given to CipherPeers.
  std::string_view Ours;
  std::size_t KeyBytes;
  // Read by the Crypto++ and libtomcrypt factories only.
  unsigned Rounds;
  // The factories test this and the other name pointers against null to skip a library.
  const char* OpenSSL;
  const char* Botan;
  const char* Nettle;
  int Gcrypt;
  const char* Tomcrypt;
};

#if VEXO_PEER_GCRYPT
// The 128-bit Twofish is chosen to fit the 16 key bytes in the table. These constants let the
// table compile without libgcrypt, where 0 makes every entry count as lacking.
constexpr int GcryBlowfish = GCRY_CIPHER_BLOWFISH, GcryTwofish = GCRY_CIPHER_TWOFISH128, GcryIdea = GCRY_CIPHER_IDEA,
              GcryGost = GCRY_CIPHER_GOST28147;
#else
constexpr int GcryBlowfish = 0, GcryTwofish = 0, GcryIdea = 0, GcryGost = 0;
#endif

// Entries without any library name still matter: Crypto++ picks its type by class name but takes
// key length and rounds from here. TCipher_SAFER_K40, for instance, gives it 8 key bytes and 5
// rounds. A class without an entry gets no peers at all.
const CipherNames CipherTable[] = {
    {"TCipher_Blowfish", 16, 0, "BF", "Blowfish", "blowfish", GcryBlowfish, "blowfish"},
    {"TCipher_Twofish", 16, 0, nullptr, "Twofish", "twofish", GcryTwofish, "twofish"},
    {"TCipher_IDEA", 16, 0, "IDEA", "IDEA", nullptr, GcryIdea, nullptr},
    {"TCipher_Gost", 32, 0, nullptr, "GOST-28147-89", nullptr, GcryGost, nullptr},
    {"TCipher_SAFER_K64", 8, 6, nullptr, nullptr, nullptr, 0, "safer-k64"},
    {"TCipher_SAFER_SK64", 8, 6, nullptr, nullptr, nullptr, 0, "safer-sk64"},
    {"TCipher_SAFER_K128", 16, 10, nullptr, nullptr, nullptr, 0, "safer-k128"},
    {"TCipher_SAFER_SK128", 16, 10, nullptr, nullptr, nullptr, 0, "safer-sk128"},
    {"TCipher_SAFER_K40", 8, 5, nullptr, nullptr, nullptr, 0, nullptr},
    {"TCipher_SAFER_SK40", 8, 5, nullptr, nullptr, nullptr, 0, nullptr},
    {"TCipher_TEA", 16, 16, nullptr, nullptr, nullptr, 0, nullptr},
    {"TCipher_TEAN", 16, 16, nullptr, nullptr, nullptr, 0, nullptr},
    {"TCipher_Square", 16, 0, nullptr, nullptr, nullptr, 0, nullptr},
    {"TCipher_Shark", 16, 0, nullptr, nullptr, nullptr, 0, nullptr},
    {"TCipher_3Way", 12, 0, nullptr, nullptr, nullptr, 0, nullptr},
};

const CipherNames* NamesOf(std::string_view cls) {
  for (const auto& n : CipherTable)
    if (n.Ours == cls) return &n;
  return nullptr;
}

// ---- OpenSSL ----
#if VEXO_PEER_OPENSSL
Work OpenSSLCipher(const CipherNames& n, Op op) {
  // An empty Work means that this library takes no part; CFB with 8-bit feedback is not offered
  // here.
  if (n.OpenSSL == nullptr || op == Op::Cfb8Decode) return {};
  const bool ecb = op == Op::EcbEncode || op == Op::EcbDecode;
  const std::string name = std::string(n.OpenSSL) + (ecb ? "-ECB" : "-CBC");
  // Blowfish and IDEA come from OpenSSL's legacy provider, so this fetch depends on InitPeers
  // having loaded it. The name is composed, for example "BF-CBC".
  EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, name.c_str(), nullptr);
  if (cipher == nullptr) return {};
  std::shared_ptr<EVP_CIPHER_CTX> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  // Initialized in two steps because the key length must be set before the key is read. The second
  // call passes a null cipher and direction -1 to keep what the first one chose.
  EVP_CipherInit_ex2(ctx.get(), cipher, nullptr, nullptr, IsEncode(op) ? 1 : 0, nullptr);
  EVP_CIPHER_CTX_set_key_length(ctx.get(), static_cast<int>(n.KeyBytes));
  EVP_CipherInit_ex2(ctx.get(), nullptr, Key, ecb ? nullptr : IV, -1, nullptr);
  // With padding on, decryption would hold back the last block of each update. With it off, whole
  // blocks go in and the same number come out.
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  // The context holds its own reference by now, so the fetched cipher can be released.
  EVP_CIPHER_free(cipher);
  return [ctx](std::uint8_t* d, std::size_t size) {
    int out = 0;
    // There is no final call, so in CBC each run chains on from the last block of the run before.
    // The size must be a multiple of the block and fit an int.
    EVP_CipherUpdate(ctx.get(), d, &out, d, static_cast<int>(size));
  };
}

Work OpenSSLHash(const char* name) {
  EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);
  if (md == nullptr) return {};
  std::shared_ptr<EVP_MD> owned(md, EVP_MD_free);
  std::shared_ptr<EVP_MD_CTX> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // The closure owns the digest as well as the context, since every call initializes from it
  // again.
  return [owned, ctx](std::uint8_t* d, std::size_t size) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestInit_ex(ctx.get(), owned.get(), nullptr);
    EVP_DigestUpdate(ctx.get(), d, size);
    EVP_DigestFinal_ex(ctx.get(), out, &length);
  };
}
#endif

// ---- Crypto++ ----
#if VEXO_PEER_CRYPTOPP
template <class C>
Work CryptoPPCipher(const CipherNames& n, Op op) {
  using namespace CryptoPP;
  // ECB takes no initial vector, and not every cipher takes rounds: none of
  // these parameters has to be used.
  AlgorithmParameters params = MakeParameters(Name::IV(), ConstByteArrayParameter(IV, C::BLOCKSIZE), false);
  if (n.Rounds != 0) params(Name::Rounds(), static_cast<int>(n.Rounds), false);
  // One byte of feedback; left out, CFB would use the full block and differ from the CFB8 of the
  // other libraries.
  if (op == Op::Cfb8Decode) params(Name::FeedbackSize(), 1, false);
  // The common base lets one closure drive any of the five mode types.
  std::shared_ptr<CipherModeBase> mode;
  switch (op) {
    case Op::EcbEncode: mode = std::make_shared<typename ECB_Mode<C>::Encryption>(); break;
    case Op::EcbDecode: mode = std::make_shared<typename ECB_Mode<C>::Decryption>(); break;
    case Op::CbcEncode: mode = std::make_shared<typename CBC_Mode<C>::Encryption>(); break;
    case Op::CbcDecode: mode = std::make_shared<typename CBC_Mode<C>::Decryption>(); break;
    case Op::Cfb8Decode: mode = std::make_shared<typename CFB_Mode<C>::Decryption>(); break;
    default: return {};
  }
  // The mode receives the IV, rounds and feedback size together with the key, once. Later calls
  // only process data, so chaining carries over between them.
  mode->SetKey(Key, n.KeyBytes, params);
  return [mode](std::uint8_t* d, std::size_t size) { mode->ProcessData(d, d, size); };
}

Work CryptoPPCipherOf(std::string_view cls, const CipherNames& n, Op op) {
  using namespace CryptoPP;
  if (cls == "TCipher_Blowfish") return CryptoPPCipher<Blowfish>(n, op);
  if (cls == "TCipher_Twofish") return CryptoPPCipher<Twofish>(n, op);
  if (cls == "TCipher_IDEA") return CryptoPPCipher<IDEA>(n, op);
  if (cls == "TCipher_Gost") return CryptoPPCipher<GOST>(n, op);
  // The two prefixes cannot be confused: in "TCipher_SAFER_SK64" an S stands where the first
  // prefix has its K. Each covers the 40, 64 and 128 variants, told apart by the key length and
  // rounds in the table.
  if (cls.starts_with("TCipher_SAFER_K")) return CryptoPPCipher<SAFER_K>(n, op);
  if (cls.starts_with("TCipher_SAFER_SK")) return CryptoPPCipher<SAFER_SK>(n, op);
  if (cls == "TCipher_TEA") return CryptoPPCipher<TEA>(n, op);
  // TCipher_TEAN is paired with XTEA, not with TEA.
  if (cls == "TCipher_TEAN") return CryptoPPCipher<XTEA>(n, op);
  if (cls == "TCipher_Square") return CryptoPPCipher<Square>(n, op);
  if (cls == "TCipher_Shark") return CryptoPPCipher<SHARK>(n, op);
  if (cls == "TCipher_3Way") return CryptoPPCipher<ThreeWay>(n, op);
  return {};
}

template <class H>
Work CryptoPPHash() {
  // One object serves all calls, because Final leaves it ready for a new message.
  auto h = std::make_shared<H>();
  return [h](std::uint8_t* d, std::size_t size) {
    CryptoPP::byte out[H::DIGESTSIZE];
    h->Update(d, size);
    h->Final(out);
  };
}
#endif

// ---- Botan ----
#if VEXO_PEER_BOTAN
Work BotanCipher(const CipherNames& n, Op op) {
  if (n.Botan == nullptr) return {};
  if (op == Op::EcbEncode || op == Op::EcbDecode) {
    // Botan hands out unique ownership; moving it to a shared pointer makes the closure copyable.
    std::shared_ptr<Botan::BlockCipher> c(Botan::BlockCipher::create(n.Botan).release());
    if (!c) return {};
    c->set_key(Key, n.KeyBytes);
    // The block functions count blocks, not bytes: 1024 bytes with an 8-byte block are 128 blocks.
    // A remainder shorter than a block would stay untouched.
    const std::size_t bs = c->block_size();
    if (op == Op::EcbEncode) return [c, bs](std::uint8_t* d, std::size_t size) { c->encrypt_n(d, d, size / bs); };
    return [c, bs](std::uint8_t* d, std::size_t size) { c->decrypt_n(d, d, size / bs); };
  }
  // Gives names such as "Blowfish/CFB(8)" or "IDEA/CBC/NoPadding". The 8 counts bits, where
  // Crypto++ above is given 1 byte.
  const std::string modeName = std::string(n.Botan) + (op == Op::Cfb8Decode ? "/CFB(8)" : "/CBC/NoPadding");
  std::shared_ptr<Botan::Cipher_Mode> mode(
      Botan::Cipher_Mode::create(modeName, IsEncode(op) ? Botan::ENCRYPTION : Botan::DECRYPTION).release());
  if (!mode) return {};
  mode->set_key(Key, n.KeyBytes);
  // One message is started here and never finished, so each call continues the chain of the
  // previous one.
  mode->start(IV, mode->default_nonce_length());
  return [mode](std::uint8_t* d, std::size_t size) { mode->process(d, size); };
}

Work BotanHash(const char* name) {
  std::shared_ptr<Botan::HashFunction> h(Botan::HashFunction::create(name).release());
  if (!h) return {};
  return [h](std::uint8_t* d, std::size_t size) {
    // Room for every digest Botan is asked for here; the longest is Tiger's, 24 bytes.
    std::uint8_t out[64];
    h->update(d, size);
    h->final(out);
  };
}
#endif

// ---- nettle ----
#if VEXO_PEER_NETTLE
template <class Ctx>
Work NettleModes(std::shared_ptr<Ctx> ctx, nettle_cipher_func* encrypt, nettle_cipher_func* decrypt, std::size_t bs,
                 Op op) {
  // nettle writes the chaining value back into its IV argument, so the constant IV cannot be
  // passed. This copy is shared with the closure and carries the chain from call to call.
  auto iv = std::make_shared<std::vector<std::uint8_t>>(bs);
  switch (op) {
    case Op::EcbEncode: return [ctx, encrypt](std::uint8_t* d, std::size_t size) { encrypt(ctx.get(), size, d, d); };
    case Op::EcbDecode: return [ctx, decrypt](std::uint8_t* d, std::size_t size) { decrypt(ctx.get(), size, d, d); };
    case Op::CbcEncode:
      return [ctx, encrypt, bs, iv](std::uint8_t* d, std::size_t size) {
        nettle_cbc_encrypt(ctx.get(), encrypt, bs, iv->data(), size, d, d);
      };
    case Op::CbcDecode:
      return [ctx, decrypt, bs, iv](std::uint8_t* d, std::size_t size) {
        nettle_cbc_decrypt(ctx.get(), decrypt, bs, iv->data(), size, d, d);
      };
    // CFB runs the block cipher forwards even when decrypting, hence encrypt here. Passing decrypt
    // would yield wrong plaintext.
    case Op::Cfb8Decode:
      return [ctx, encrypt, bs, iv](std::uint8_t* d, std::size_t size) {
        nettle_cfb8_decrypt(ctx.get(), encrypt, bs, iv->data(), size, d, d);
      };
    default: return {};
  }
}

Work NettleCipher(const CipherNames& n, Op op) {
  if (n.Nettle == nullptr) return {};
  if (std::string_view(n.Nettle) == "blowfish") {
    auto ctx = std::make_shared<blowfish_ctx>();
    blowfish_set_key(ctx.get(), n.KeyBytes, Key);
    // The casts replace the typed context parameter by the untyped one of nettle_cipher_func, so
    // one template serves both ciphers.
    return NettleModes(ctx, reinterpret_cast<nettle_cipher_func*>(&nettle_blowfish_encrypt),
                       reinterpret_cast<nettle_cipher_func*>(&nettle_blowfish_decrypt), BLOWFISH_BLOCK_SIZE, op);
  }
  // Any name other than "blowfish" ends up here, so a third nettle cipher in the table would need
  // a branch of its own.
  auto ctx = std::make_shared<twofish_ctx>();
  twofish_set_key(ctx.get(), n.KeyBytes, Key);
  return NettleModes(ctx, reinterpret_cast<nettle_cipher_func*>(&nettle_twofish_encrypt),
                     reinterpret_cast<nettle_cipher_func*>(&nettle_twofish_decrypt), TWOFISH_BLOCK_SIZE, op);
}

Work NettleHash(const nettle_hash* h) {
  // The context type is known only through the descriptor, so its storage is sized at run time and
  // reused by each call.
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
Work GcryptCipher(const CipherNames& n, Op op) {
  if (n.Gcrypt == 0) return {};
  // ECB for the two ECB operations, CFB8 for Op::Cfb8Decode, and CBC for whatever remains.
  const int mode = op == Op::EcbEncode || op == Op::EcbDecode ? GCRY_CIPHER_MODE_ECB
                   : op == Op::Cfb8Decode                       ? GCRY_CIPHER_MODE_CFB8
                                                                : GCRY_CIPHER_MODE_CBC;
  gcry_cipher_hd_t handle = nullptr;
  if (gcry_cipher_open(&handle, n.Gcrypt, mode, 0) != 0) return {};
  // Owned before the key is set, so a rejected key still closes the handle on the early return.
  std::shared_ptr<gcry_cipher_handle> h(handle, gcry_cipher_close);
  if (gcry_cipher_setkey(handle, Key, n.KeyBytes) != 0) return {};
  // The IV must be one block long: 8 bytes for Blowfish, 16 for Twofish. ECB has none.
  if (mode != GCRY_CIPHER_MODE_ECB) gcry_cipher_setiv(handle, IV, gcry_cipher_get_algo_blklen(n.Gcrypt));
  // A null input of length 0 tells libgcrypt to work in place on the output buffer.
  if (IsEncode(op)) return [h](std::uint8_t* d, std::size_t size) { gcry_cipher_encrypt(h.get(), d, size, nullptr, 0); };
  return [h](std::uint8_t* d, std::size_t size) { gcry_cipher_decrypt(h.get(), d, size, nullptr, 0); };
}

Work GcryptHash(int algo) {
  // Id 0 marks a hash the table does not name for libgcrypt; the second test catches one that the
  // installed library does not offer.
  if (algo == 0 || gcry_md_test_algo(algo) != 0) return {};
  return [algo](std::uint8_t* d, std::size_t size) {
    std::uint8_t out[64];
    gcry_md_hash_buffer(algo, out, d, size);
  };
}
#endif

// ---- libtomcrypt ----
#if VEXO_PEER_TOMCRYPT
Work TomcryptCipher(const CipherNames& n, Op op) {
  if (n.Tomcrypt == nullptr || op == Op::Cfb8Decode) return {};
  // Finds only what InitPeers has registered; otherwise the index is negative and the library is
  // left out.
  const int index = find_cipher(n.Tomcrypt);
  if (index < 0) return {};
  // The 0 of a table entry passes through as libtomcrypt's request for the default; the SAFER
  // entries ask for 6 or 10.
  const int rounds = static_cast<int>(n.Rounds);
  if (op == Op::EcbEncode || op == Op::EcbDecode) {
    auto ecb = std::make_shared<symmetric_ECB>();
    if (ecb_start(index, Key, static_cast<int>(n.KeyBytes), rounds, ecb.get()) != CRYPT_OK) return {};
    if (op == Op::EcbEncode) return [ecb](std::uint8_t* d, std::size_t size) { ecb_encrypt(d, d, size, ecb.get()); };
    return [ecb](std::uint8_t* d, std::size_t size) { ecb_decrypt(d, d, size, ecb.get()); };
  }
  auto cbc = std::make_shared<symmetric_CBC>();
  // The IV is copied into the CBC state, which then carries the chain across calls.
  if (cbc_start(index, IV, Key, static_cast<int>(n.KeyBytes), rounds, cbc.get()) != CRYPT_OK) return {};
  if (op == Op::CbcEncode) return [cbc](std::uint8_t* d, std::size_t size) { cbc_encrypt(d, d, size, cbc.get()); };
  return [cbc](std::uint8_t* d, std::size_t size) { cbc_decrypt(d, d, size, cbc.get()); };
}

Work TomcryptHash(const char* name) {
  const int index = find_hash(name);
  if (index < 0) return {};
  // hash_state is a union over libtomcrypt's hashes, so one type fits any index. Its old content
  // does not matter, since each call begins with init.
  auto state = std::make_shared<hash_state>();
  return [index, state](std::uint8_t* d, std::size_t size) {
    std::uint8_t out[128];
    hash_descriptor[index].init(state.get());
    hash_descriptor[index].process(state.get(), d, static_cast<unsigned long>(size));
    hash_descriptor[index].done(state.get(), out);
  };
}
#endif

// ---- rhash, mhash, zlib ----
#if VEXO_PEER_RHASH
Work RHash(unsigned id) {
  if (id == 0) return {};
  return [id](std::uint8_t* d, std::size_t size) {
    unsigned char out[130];
    // Starts, feeds and finishes the hash in one call, so no state is kept in the closure.
    rhash_msg(id, d, size, out);
  };
}
#endif

#if VEXO_PEER_MHASH
// HAVAL with the passes our class of that digest size uses by default.
Work MHashHaval(std::string_view cls) {
  // The digest size is read from the last three characters, "THash_Haval192" giving 192. Names
  // without digits there would make stoi throw, so HashPeers comes here only for the THash_Haval
  // prefix.
  const int bits = std::stoi(std::string(cls.substr(cls.size() - 3)));
  // 128 and 160 bits give 3 passes, 192 and 224 give 4, and 256 gives 5.
  const int passes = bits <= 160 ? 3 : bits <= 224 ? 4 : 5;
  return [bits, passes](std::uint8_t* d, std::size_t size) {
    // The declarations take an untyped pointer, so the caller supplies the memory; it has to be at
    // least as large and as strictly aligned as the library's own context.
    alignas(16) std::uint8_t context[1024];
    std::uint8_t out[32];
    havalInit(context, passes, bits);
    havalUpdate(context, d, size);
    havalFinal(context, out);
  };
}

Work MHash(int id) {
  // Absence is negative here because 0 is a valid mhash id.
  if (id < 0) return {};
  return [id](std::uint8_t* d, std::size_t size) {
    unsigned char out[128];
    MHASH td = mhash_init(static_cast<hashid>(id));
    mhash(td, d, static_cast<mutils_word32>(size));
    // Writes the digest and frees the state that mhash_init allocated, so both the allocation and
    // the release are part of each measured call.
    mhash_deinit(td, out);
  };
}
#endif

// The single place where empty closures are filtered out, so the callers can pass on a factory's
// result unchecked.
void Add(std::vector<PeerWork>& peers, const char* library, Work work) {
  if (work) peers.push_back({library, std::move(work)});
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
  // Unlike the other ids, a lacking hash is -1 here.
  int MHash;
};

#if VEXO_PEER_GCRYPT
// Pastes the prefix on, so VEXO_GCRY(RMD160) becomes GCRY_MD_RMD160. Without the library the
// argument vanishes and the header is not needed.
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

// The Haval entries name no library but must be present, because HashPeers stops at a class it
// cannot find. mhash then serves them by class name.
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
    {"THash_Haval128", nullptr, nullptr, nullptr, 0, nullptr, 0, -1},
    {"THash_Haval160", nullptr, nullptr, nullptr, 0, nullptr, 0, -1},
    {"THash_Haval192", nullptr, nullptr, nullptr, 0, nullptr, 0, -1},
    {"THash_Haval224", nullptr, nullptr, nullptr, 0, nullptr, 0, -1},
    {"THash_Haval256", nullptr, nullptr, nullptr, 0, nullptr, 0, -1},
};

#if VEXO_PEER_NETTLE
// Has to know every nettle name used in HashTable, since HashPeers passes the result straight to
// NettleHash, which reads it.
const nettle_hash* NettleHashNamed(std::string_view name) {
  if (name == "md4") return &nettle_md4;
  if (name == "md5") return &nettle_md5;
  if (name == "sha1") return &nettle_sha1;
  if (name == "ripemd160") return &nettle_ripemd160;
  return nullptr;
}
#endif

}  // namespace

void InitPeers() {
#if VEXO_PEER_OPENSSL
  // Loading any provider explicitly stops OpenSSL from loading the default one by itself, so both
  // are loaded by name.
  OSSL_PROVIDER_load(nullptr, "legacy");
  OSSL_PROVIDER_load(nullptr, "default");
#endif
#if VEXO_PEER_GCRYPT
  // The version check is what initializes libgcrypt, so it comes first. Secure memory must be
  // switched off before initialization is declared finished.
  gcry_check_version(nullptr);
  gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
  gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
#endif
#if VEXO_PEER_TOMCRYPT
  // Fills the global tables that find_cipher and find_hash search. A cipher named in CipherTable
  // but not registered here would silently drop out of the comparison.
  for (const ltc_cipher_descriptor* c : {&blowfish_desc, &twofish_desc, &safer_k64_desc, &safer_sk64_desc,
                                         &safer_k128_desc, &safer_sk128_desc, &xtea_desc})
    register_cipher(c);
  for (const ltc_hash_descriptor* h :
       {&md4_desc, &md5_desc, &sha1_desc, &rmd128_desc, &rmd160_desc, &rmd256_desc, &rmd320_desc, &tiger_desc})
    register_hash(h);
#endif
#if VEXO_PEER_RHASH
  rhash_library_init();
#endif
}

// Peers come back in the fixed order of the blocks below; an unknown class gives an empty list.
std::vector<PeerWork> CipherPeers(std::string_view className, Op op) {
  std::vector<PeerWork> peers;
  const CipherNames* n = NamesOf(className);
  if (n == nullptr) return peers;
#if VEXO_PEER_OPENSSL
  Add(peers, "OpenSSL", OpenSSLCipher(*n, op));
#endif
#if VEXO_PEER_CRYPTOPP
  Add(peers, "Crypto++", CryptoPPCipherOf(className, *n, op));
#endif
#if VEXO_PEER_BOTAN
  Add(peers, "Botan", BotanCipher(*n, op));
#endif
#if VEXO_PEER_NETTLE
  Add(peers, "nettle", NettleCipher(*n, op));
#endif
#if VEXO_PEER_GCRYPT
  Add(peers, "libgcrypt", GcryptCipher(*n, op));
#endif
#if VEXO_PEER_TOMCRYPT
  Add(peers, "libtomcrypt", TomcryptCipher(*n, op));
#endif
  (void)op;
  return peers;
}

std::vector<PeerWork> HashPeers(const std::string& className) {
  std::vector<PeerWork> peers;
  const HashNames* n = nullptr;
  for (const auto& h : HashTable)
    if (h.Ours == className) n = &h;
  if (n == nullptr) return peers;
#if VEXO_PEER_OPENSSL
  // The null test is made here because OpenSSLHash hands the name directly to the fetch.
  if (n->OpenSSL != nullptr) Add(peers, "OpenSSL", OpenSSLHash(n->OpenSSL));
#endif
#if VEXO_PEER_CRYPTOPP
  // Crypto++ hashes are types, so they are chosen by class name and not through the table. At most
  // one of these tests holds.
  if (className == "THash_MD4") Add(peers, "Crypto++", CryptoPPHash<CryptoPP::Weak::MD4>());
  if (className == "THash_MD5") Add(peers, "Crypto++", CryptoPPHash<CryptoPP::Weak::MD5>());
  if (className == "THash_SHA1") Add(peers, "Crypto++", CryptoPPHash<CryptoPP::SHA1>());
  if (className == "THash_RipeMD128") Add(peers, "Crypto++", CryptoPPHash<CryptoPP::RIPEMD128>());
  if (className == "THash_RipeMD160") Add(peers, "Crypto++", CryptoPPHash<CryptoPP::RIPEMD160>());
  if (className == "THash_RipeMD256") Add(peers, "Crypto++", CryptoPPHash<CryptoPP::RIPEMD256>());
  if (className == "THash_RipeMD320") Add(peers, "Crypto++", CryptoPPHash<CryptoPP::RIPEMD320>());
  if (className == "THash_Tiger") Add(peers, "Crypto++", CryptoPPHash<CryptoPP::Tiger>());
#endif
#if VEXO_PEER_BOTAN
  if (n->Botan != nullptr) Add(peers, "Botan", BotanHash(n->Botan));
#endif
#if VEXO_PEER_NETTLE
  if (n->Nettle != nullptr) Add(peers, "nettle", NettleHash(NettleHashNamed(n->Nettle)));
#endif
#if VEXO_PEER_GCRYPT
  // No test is needed before this call: GcryptHash turns id 0 into an empty closure itself.
  Add(peers, "libgcrypt", GcryptHash(n->Gcrypt));
#endif
#if VEXO_PEER_TOMCRYPT
  if (n->Tomcrypt != nullptr) Add(peers, "libtomcrypt", TomcryptHash(n->Tomcrypt));
#endif
#if VEXO_PEER_RHASH
  Add(peers, "rhash", RHash(n->RHash));
#endif
#if VEXO_PEER_MHASH
  // The Haval classes have id -1 in the table, so MHash would leave them out; they take the route
  // that sets passes and size.
  Add(peers, "mhash", className.starts_with("THash_Haval") ? MHashHaval(className) : MHash(n->MHash));
#endif
#if VEXO_PEER_ZLIB
  if (className == "THash_CRC32")
    Add(peers, "zlib", [](std::uint8_t* d, std::size_t size) {
      // CRC-32 needs no context: 0 is the start value and the result is simply returned.
      benchmark_sink = crc32(0, d, static_cast<uInt>(size));
    });
#endif
  return peers;
}

// The data is the raw input. Encoders work on the buffer of each call, while decoders ignore it
// and use a text made once here from the data, so preparing that text is not measured. Output
// buffers are allocated inside the calls and do count.
std::vector<PeerWork> FormatPeers(Op op, const std::vector<std::uint8_t>& data) {
  std::vector<PeerWork> peers;
  (void)data;
#if VEXO_PEER_OPENSSL
  if (op == Op::Base64Encode)
    Add(peers, "OpenSSL", [](std::uint8_t* d, std::size_t size) {
      // Four characters for every three bytes begun, plus the terminator EVP_EncodeBlock writes:
      // 16 bytes give 24 characters and need a buffer of 25.
      std::string out(4 * ((size + 2) / 3) + 1, '\0');
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), d, static_cast<int>(size));
    });
  if (op == Op::Base64Decode) {
    auto text = std::make_shared<std::string>(4 * ((data.size() + 2) / 3) + 1, '\0');
    // The return value excludes the terminator, so this cuts it off: 10 bytes use a buffer of 17
    // and leave 16 characters, a multiple of 4 as the decoder requires.
    text->resize(static_cast<std::size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text->data()), data.data(),
                                                          static_cast<int>(data.size()))));
    Add(peers, "OpenSSL", [text](std::uint8_t*, std::size_t) {
      // EVP_DecodeBlock writes three bytes for every four characters and counts padding as zero
      // bytes. The 16 characters of a 10-byte input thus need 12 bytes.
      std::string out(text->size() / 4 * 3, '\0');
      EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                      reinterpret_cast<const unsigned char*>(text->data()), static_cast<int>(text->size()));
    });
  }
#endif
#if VEXO_PEER_BOTAN
  if (op == Op::Base64Encode)
    Add(peers, "Botan", [](std::uint8_t* d, std::size_t size) { auto s = Botan::base64_encode(d, size); });
  if (op == Op::HexEncode)
    Add(peers, "Botan", [](std::uint8_t* d, std::size_t size) { auto s = Botan::hex_encode(d, size); });
  if (op == Op::Base64Decode || op == Op::HexDecode) {
    const bool base64 = op == Op::Base64Decode;
    // Encoded by the library that will decode it, so each decoder gets text in its own format.
    auto text = std::make_shared<std::string>(base64 ? Botan::base64_encode(data.data(), data.size())
                                                     : Botan::hex_encode(data.data(), data.size()));
    Add(peers, "Botan", [text, base64](std::uint8_t*, std::size_t) {
      if (base64)
        auto v = Botan::base64_decode(*text);
      else
        auto v = Botan::hex_decode(*text);
    });
  }
#endif
#if VEXO_PEER_NETTLE
  if (op == Op::Base64Encode)
    Add(peers, "nettle", [](std::uint8_t* d, std::size_t size) {
      // The raw encoder adds no terminator, so unlike the OpenSSL buffer this one has no spare
      // byte.
      std::string out(BASE64_ENCODE_RAW_LENGTH(size), '\0');
      nettle_base64_encode_raw(out.data(), size, d);
    });
  if (op == Op::HexEncode)
    Add(peers, "nettle", [](std::uint8_t* d, std::size_t size) {
      std::string out(BASE16_ENCODE_LENGTH(size), '\0');
      nettle_base16_encode_update(out.data(), size, d);
    });
  if (op == Op::Base64Decode || op == Op::HexDecode) {
    const bool base64 = op == Op::Base64Decode;
    auto text = std::make_shared<std::string>(base64 ? BASE64_ENCODE_RAW_LENGTH(data.size())
                                                     : BASE16_ENCODE_LENGTH(data.size()),
                                              '\0');
    if (base64)
      nettle_base64_encode_raw(text->data(), data.size(), data.data());
    else
      nettle_base16_encode_update(text->data(), data.size(), data.data());
    Add(peers, "nettle", [text, base64](std::uint8_t*, std::size_t) {
      // The text's own length is more than either format decodes to: 24 Base64 characters give at
      // most 18 bytes, 32 hex digits give 16.
      std::vector<std::uint8_t> out(text->size());
      std::size_t length = out.size();
      if (base64) {
        // The context carries leftover bits between updates, so each run starts with a fresh one.
        base64_decode_ctx ctx;
        nettle_base64_decode_init(&ctx);
        nettle_base64_decode_update(&ctx, &length, out.data(), text->size(), text->data());
      } else {
        base16_decode_ctx ctx;
        nettle_base16_decode_init(&ctx);
        nettle_base16_decode_update(&ctx, &length, out.data(), text->size(), text->data());
      }
    });
  }
#endif
  (void)op;
  return peers;
}

}  // namespace vexo::bench
