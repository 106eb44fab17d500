// The cipher rows: every registered cipher in every mode at each size, and
// its key setup, beside the libraries that have the algorithm.
//
// Our cmCTS has no peer; it is set beside the peers' CBC, whose work per
// block is the same. Our cmCFB is the 8-bit one (CFB8 at the peers).
// OpenSSL's Blowfish and IDEA (where OpenSSL is built with IDEA) run twice,
// through EVP and through the low-level BF_* and IDEA_* calls, which skip
// EVP's dispatch per call.
#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/peers.h"
#include "cipher/cipher.h"
#include "cipher/cipher_registry.h"
#include "protection/support.h"

#if VEXO_PEER_OPENSSL
// The low-level cipher calls are deprecated in OpenSSL 3, and still its
// fastest interface for a block at a time.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>
#include <openssl/evp.h>
#ifndef OPENSSL_NO_IDEA
#include <openssl/idea.h>
#endif
#endif
#if VEXO_PEER_CRYPTOPP
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/3way.h>
#include <cryptopp/algparam.h>
#include <cryptopp/argnames.h>
#include <cryptopp/blowfish.h>
#include <cryptopp/gost.h>
#include <cryptopp/idea.h>
#include <cryptopp/modes.h>
#include <cryptopp/safer.h>
#include <cryptopp/shark.h>
#include <cryptopp/square.h>
#include <cryptopp/tea.h>
#include <cryptopp/twofish.h>
#endif
#if VEXO_PEER_BOTAN
#include <botan/block_cipher.h>
#include <botan/cipher_mode.h>
#endif
#if VEXO_PEER_NETTLE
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

namespace vexo::bench {

namespace {

enum class Op { EcbEncode, EcbDecode, CbcEncode, CbcDecode, Cfb8Decode, KeySetup };

bool IsEncode(Op op) { return op == Op::EcbEncode || op == Op::CbcEncode; }
bool IsEcb(Op op) { return op == Op::EcbEncode || op == Op::EcbDecode; }

// What each library calls a cipher of ours, with its key length and rounds
// (0: the library's default). An empty name: the library lacks it.
struct CipherNames {
  std::string_view Ours;
  std::size_t KeyBytes;
  unsigned Rounds;
  const char* OpenSSL;
  const char* Botan;
  const char* Nettle;
  int Gcrypt;
  const char* Tomcrypt;
};

#if VEXO_PEER_GCRYPT
constexpr int GcryBlowfish = GCRY_CIPHER_BLOWFISH, GcryTwofish = GCRY_CIPHER_TWOFISH128, GcryIdea = GCRY_CIPHER_IDEA,
              GcryGost = GCRY_CIPHER_GOST28147;
#else
constexpr int GcryBlowfish = 0, GcryTwofish = 0, GcryIdea = 0, GcryGost = 0;
#endif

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

// ---- ours ----

struct CipherOp {
  const char* Name;
  TCipherMode Mode;
  bool Encode;
  Op PeerOp;
};
constexpr CipherOp CipherOps[] = {
    {"cmCTS encode", cmCTS, true, Op::CbcEncode},  {"cmCTS decode", cmCTS, false, Op::CbcDecode},
    {"cmCBC encode", cmCBC, true, Op::CbcEncode},  {"cmCBC decode", cmCBC, false, Op::CbcDecode},
    {"cmECB encode", cmECB, true, Op::EcbEncode},  {"cmECB decode", cmECB, false, Op::EcbDecode},
    {"cmCFB decode", cmCFB, false, Op::Cfb8Decode},
};

Work OurCipher(const TCipherClass& cls, const CipherOp& op) {
  TRef<TCipher> cipher = cls.Create();
  std::vector<std::uint8_t> key(static_cast<std::size_t>(std::max(cls.KeySize, 1)), 0x5C);
  cipher->Init(key.data(), static_cast<std::int32_t>(key.size()));
  cipher->Mode = op.Mode;
  return [cipher, encode = op.Encode](std::uint8_t* data, std::size_t size) {
    if (encode)
      cipher->EncodeData(data, data, static_cast<std::int64_t>(size));
    else
      cipher->DecodeData(data, data, static_cast<std::int64_t>(size));
  };
}

// The key length the key setup rows use: the peers' where they have the
// cipher, the class's largest raw key otherwise.
std::size_t KeyBytesOf(const TCipherClass& cls) {
  const CipherNames* n = NamesOf(cls.Name);
  return n != nullptr ? n->KeyBytes : static_cast<std::size_t>(std::max(cls.KeySize, 1));
}

// Init with an initial vector given: the wipe of the old key and the key
// schedule, and no block encrypted to derive a vector, which the peers'
// key setups do not do either.
Work OurKeySetup(const TCipherClass& cls) {
  TRef<TCipher> cipher = cls.Create();
  const auto size = static_cast<std::int32_t>(KeyBytesOf(cls));
  auto iv = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(cls.BlockSize), 0);
  return [cipher, size, iv](std::uint8_t*, std::size_t) { cipher->Init(Key, size, iv->data()); };
}

// Our schedules of these classes hold the keys of both directions; a peer
// with a schedule per direction then sets up both.
bool SchedulesBothDirections(std::string_view cls) {
  return cls == "TCipher_IDEA" || cls == "TCipher_Square" || cls == "TCipher_Shark" || cls == "TCipher_3Way";
}

// ---- OpenSSL ----
#if VEXO_PEER_OPENSSL
Work OpenSSLCipher(const CipherNames& n, Op op) {
  if (n.OpenSSL == nullptr || op == Op::Cfb8Decode || op == Op::KeySetup) return {};
  const std::string name = std::string(n.OpenSSL) + (IsEcb(op) ? "-ECB" : "-CBC");
  EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, name.c_str(), nullptr);
  if (cipher == nullptr) return {};
  std::shared_ptr<EVP_CIPHER_CTX> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  EVP_CipherInit_ex2(ctx.get(), cipher, nullptr, nullptr, IsEncode(op) ? 1 : 0, nullptr);
  EVP_CIPHER_CTX_set_key_length(ctx.get(), static_cast<int>(n.KeyBytes));
  EVP_CipherInit_ex2(ctx.get(), nullptr, Key, IsEcb(op) ? nullptr : IV, -1, nullptr);
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  EVP_CIPHER_free(cipher);
  return [ctx](std::uint8_t* d, std::size_t size) {
    int out = 0;
    EVP_CipherUpdate(ctx.get(), d, &out, d, static_cast<int>(size));
  };
}

Work OpenSSLBlowfish(const CipherNames& n, Op op) {
  auto key = std::make_shared<BF_KEY>();
  BF_set_key(key.get(), static_cast<int>(n.KeyBytes), Key);
  auto iv = std::make_shared<std::array<unsigned char, 8>>();
  const int enc = IsEncode(op) ? BF_ENCRYPT : BF_DECRYPT;
  switch (op) {
    case Op::EcbEncode:
    case Op::EcbDecode:
      return [key, enc](std::uint8_t* d, std::size_t size) {
        for (std::size_t i = 0; i + 8 <= size; i += 8) BF_ecb_encrypt(d + i, d + i, key.get(), enc);
      };
    case Op::CbcEncode:
    case Op::CbcDecode:
      return [key, iv, enc](std::uint8_t* d, std::size_t size) {
        BF_cbc_encrypt(d, d, static_cast<long>(size), key.get(), iv->data(), enc);
      };
    case Op::KeySetup:
      return [key, bytes = static_cast<int>(n.KeyBytes)](std::uint8_t*, std::size_t) {
        BF_set_key(key.get(), bytes, Key);
      };
    default: return {};
  }
}

#ifndef OPENSSL_NO_IDEA
Work OpenSSLIdea(Op op) {
  auto encrypt = std::make_shared<IDEA_KEY_SCHEDULE>();
  auto decrypt = std::make_shared<IDEA_KEY_SCHEDULE>();
  IDEA_set_encrypt_key(Key, encrypt.get());
  IDEA_set_decrypt_key(encrypt.get(), decrypt.get());
  const auto schedule = IsEncode(op) ? encrypt : decrypt;
  auto iv = std::make_shared<std::array<unsigned char, 8>>();
  const int enc = IsEncode(op) ? IDEA_ENCRYPT : IDEA_DECRYPT;
  switch (op) {
    case Op::EcbEncode:
    case Op::EcbDecode:
      return [schedule](std::uint8_t* d, std::size_t size) {
        for (std::size_t i = 0; i + 8 <= size; i += 8) IDEA_ecb_encrypt(d + i, d + i, schedule.get());
      };
    case Op::CbcEncode:
    case Op::CbcDecode:
      return [schedule, iv, enc](std::uint8_t* d, std::size_t size) {
        IDEA_cbc_encrypt(d, d, static_cast<long>(size), schedule.get(), iv->data(), enc);
      };
    case Op::KeySetup:
      // Both schedules, as our Init and Botan's set_key make.
      return [encrypt, decrypt](std::uint8_t*, std::size_t) {
        IDEA_set_encrypt_key(Key, encrypt.get());
        IDEA_set_decrypt_key(encrypt.get(), decrypt.get());
      };
    default: return {};
  }
}
#endif

Work OpenSSLLowLevel(const CipherNames& n, Op op) {
  if (n.Ours == "TCipher_Blowfish") return OpenSSLBlowfish(n, op);
#ifndef OPENSSL_NO_IDEA
  if (n.Ours == "TCipher_IDEA") return OpenSSLIdea(op);
#endif
  return {};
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
  if (op == Op::Cfb8Decode) params(Name::FeedbackSize(), 1, false);
  if (op == Op::KeySetup) {
    auto cipher = std::make_shared<typename C::Encryption>();
    if (SchedulesBothDirections(n.Ours)) {
      auto inverse = std::make_shared<typename C::Decryption>();
      return [cipher, inverse, params, bytes = n.KeyBytes](std::uint8_t*, std::size_t) {
        cipher->SetKey(Key, bytes, params);
        inverse->SetKey(Key, bytes, params);
      };
    }
    return [cipher, params, bytes = n.KeyBytes](std::uint8_t*, std::size_t) { cipher->SetKey(Key, bytes, params); };
  }
  std::shared_ptr<CipherModeBase> mode;
  switch (op) {
    case Op::EcbEncode: mode = std::make_shared<typename ECB_Mode<C>::Encryption>(); break;
    case Op::EcbDecode: mode = std::make_shared<typename ECB_Mode<C>::Decryption>(); break;
    case Op::CbcEncode: mode = std::make_shared<typename CBC_Mode<C>::Encryption>(); break;
    case Op::CbcDecode: mode = std::make_shared<typename CBC_Mode<C>::Decryption>(); break;
    case Op::Cfb8Decode: mode = std::make_shared<typename CFB_Mode<C>::Decryption>(); break;
    default: return {};
  }
  mode->SetKey(Key, n.KeyBytes, params);
  return [mode](std::uint8_t* d, std::size_t size) { mode->ProcessData(d, d, size); };
}

Work CryptoPPCipherOf(const CipherNames& n, Op op) {
  using namespace CryptoPP;
  const std::string_view cls = n.Ours;
  if (cls == "TCipher_Blowfish") return CryptoPPCipher<Blowfish>(n, op);
  if (cls == "TCipher_Twofish") return CryptoPPCipher<Twofish>(n, op);
  if (cls == "TCipher_IDEA") return CryptoPPCipher<IDEA>(n, op);
  if (cls == "TCipher_Gost") return CryptoPPCipher<GOST>(n, op);
  if (cls.starts_with("TCipher_SAFER_K")) return CryptoPPCipher<SAFER_K>(n, op);
  if (cls.starts_with("TCipher_SAFER_SK")) return CryptoPPCipher<SAFER_SK>(n, op);
  if (cls == "TCipher_TEA") return CryptoPPCipher<TEA>(n, op);
  if (cls == "TCipher_TEAN") return CryptoPPCipher<XTEA>(n, op);
  if (cls == "TCipher_Square") return CryptoPPCipher<Square>(n, op);
  if (cls == "TCipher_Shark") return CryptoPPCipher<SHARK>(n, op);
  if (cls == "TCipher_3Way") return CryptoPPCipher<ThreeWay>(n, op);
  return {};
}
#endif

// ---- Botan ----
#if VEXO_PEER_BOTAN
Work BotanCipher(const CipherNames& n, Op op) {
  if (n.Botan == nullptr) return {};
  if (IsEcb(op) || op == Op::KeySetup) {
    std::shared_ptr<Botan::BlockCipher> c(Botan::BlockCipher::create(n.Botan).release());
    if (!c) return {};
    c->set_key(Key, n.KeyBytes);
    const std::size_t bs = c->block_size();
    if (op == Op::KeySetup)
      return [c, bytes = n.KeyBytes](std::uint8_t*, std::size_t) { c->set_key(Key, bytes); };
    if (op == Op::EcbEncode) return [c, bs](std::uint8_t* d, std::size_t size) { c->encrypt_n(d, d, size / bs); };
    return [c, bs](std::uint8_t* d, std::size_t size) { c->decrypt_n(d, d, size / bs); };
  }
  const std::string modeName = std::string(n.Botan) + (op == Op::Cfb8Decode ? "/CFB(8)" : "/CBC/NoPadding");
  std::shared_ptr<Botan::Cipher_Mode> mode(
      Botan::Cipher_Mode::create(modeName, IsEncode(op) ? Botan::ENCRYPTION : Botan::DECRYPTION).release());
  if (!mode) return {};
  mode->set_key(Key, n.KeyBytes);
  mode->start(IV, mode->default_nonce_length());
  return [mode](std::uint8_t* d, std::size_t size) { mode->process(d, size); };
}
#endif

// ---- nettle ----
#if VEXO_PEER_NETTLE
template <class Ctx>
Work NettleModes(std::shared_ptr<Ctx> ctx, nettle_cipher_func* encrypt, nettle_cipher_func* decrypt, std::size_t bs,
                 Op op) {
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
    case Op::Cfb8Decode:
      return [ctx, encrypt, bs, iv](std::uint8_t* d, std::size_t size) {
        nettle_cfb8_decrypt(ctx.get(), encrypt, bs, iv->data(), size, d, d);
      };
    default: return {};
  }
}

Work NettleCipher(const CipherNames& n, Op op) {
  if (n.Nettle == nullptr) return {};
  const std::size_t bytes = n.KeyBytes;
  if (std::string_view(n.Nettle) == "blowfish") {
    auto ctx = std::make_shared<blowfish_ctx>();
    blowfish_set_key(ctx.get(), bytes, Key);
    if (op == Op::KeySetup) return [ctx, bytes](std::uint8_t*, std::size_t) { blowfish_set_key(ctx.get(), bytes, Key); };
    return NettleModes(ctx, reinterpret_cast<nettle_cipher_func*>(&nettle_blowfish_encrypt),
                       reinterpret_cast<nettle_cipher_func*>(&nettle_blowfish_decrypt), BLOWFISH_BLOCK_SIZE, op);
  }
  auto ctx = std::make_shared<twofish_ctx>();
  twofish_set_key(ctx.get(), bytes, Key);
  if (op == Op::KeySetup) return [ctx, bytes](std::uint8_t*, std::size_t) { twofish_set_key(ctx.get(), bytes, Key); };
  return NettleModes(ctx, reinterpret_cast<nettle_cipher_func*>(&nettle_twofish_encrypt),
                     reinterpret_cast<nettle_cipher_func*>(&nettle_twofish_decrypt), TWOFISH_BLOCK_SIZE, op);
}
#endif

// ---- libgcrypt ----
#if VEXO_PEER_GCRYPT
Work GcryptCipher(const CipherNames& n, Op op) {
  if (n.Gcrypt == 0) return {};
  const int mode = IsEcb(op) || op == Op::KeySetup ? GCRY_CIPHER_MODE_ECB
                   : op == Op::Cfb8Decode          ? GCRY_CIPHER_MODE_CFB8
                                                   : GCRY_CIPHER_MODE_CBC;
  gcry_cipher_hd_t handle = nullptr;
  if (gcry_cipher_open(&handle, n.Gcrypt, mode, 0) != 0) return {};
  std::shared_ptr<gcry_cipher_handle> h(handle, gcry_cipher_close);
  if (gcry_cipher_setkey(handle, Key, n.KeyBytes) != 0) return {};
  if (op == Op::KeySetup)
    return [h, bytes = n.KeyBytes](std::uint8_t*, std::size_t) { gcry_cipher_setkey(h.get(), Key, bytes); };
  if (mode != GCRY_CIPHER_MODE_ECB) gcry_cipher_setiv(handle, IV, gcry_cipher_get_algo_blklen(n.Gcrypt));
  if (IsEncode(op)) return [h](std::uint8_t* d, std::size_t size) { gcry_cipher_encrypt(h.get(), d, size, nullptr, 0); };
  return [h](std::uint8_t* d, std::size_t size) { gcry_cipher_decrypt(h.get(), d, size, nullptr, 0); };
}
#endif

// ---- libtomcrypt ----
#if VEXO_PEER_TOMCRYPT
Work TomcryptCipher(const CipherNames& n, Op op) {
  if (n.Tomcrypt == nullptr || op == Op::Cfb8Decode) return {};
  const int index = find_cipher(n.Tomcrypt);
  if (index < 0) return {};
  const int rounds = static_cast<int>(n.Rounds);
  const int bytes = static_cast<int>(n.KeyBytes);
  if (op == Op::KeySetup) {
    auto key = std::make_shared<symmetric_key>();
    if (cipher_descriptor[index].setup(Key, bytes, rounds, key.get()) != CRYPT_OK) return {};
    return [index, bytes, rounds, key](std::uint8_t*, std::size_t) {
      cipher_descriptor[index].setup(Key, bytes, rounds, key.get());
    };
  }
  if (IsEcb(op)) {
    auto ecb = std::make_shared<symmetric_ECB>();
    if (ecb_start(index, Key, bytes, rounds, ecb.get()) != CRYPT_OK) return {};
    if (op == Op::EcbEncode) return [ecb](std::uint8_t* d, std::size_t size) { ecb_encrypt(d, d, size, ecb.get()); };
    return [ecb](std::uint8_t* d, std::size_t size) { ecb_decrypt(d, d, size, ecb.get()); };
  }
  auto cbc = std::make_shared<symmetric_CBC>();
  if (cbc_start(index, IV, Key, bytes, rounds, cbc.get()) != CRYPT_OK) return {};
  if (op == Op::CbcEncode) return [cbc](std::uint8_t* d, std::size_t size) { cbc_encrypt(d, d, size, cbc.get()); };
  return [cbc](std::uint8_t* d, std::size_t size) { cbc_decrypt(d, d, size, cbc.get()); };
}
#endif

// The peers of a cipher class (by its class name) for one operation.
std::vector<Contestant> CipherPeers(std::string_view className, Op op) {
  std::vector<Contestant> peers;
  const CipherNames* n = NamesOf(className);
  if (n == nullptr) return peers;
#if VEXO_PEER_OPENSSL
  Add(peers, "OpenSSL EVP", OpenSSLCipher(*n, op));
  Add(peers, n->Ours == "TCipher_IDEA" ? "OpenSSL IDEA_*" : "OpenSSL BF_*", OpenSSLLowLevel(*n, op));
#endif
#if VEXO_PEER_CRYPTOPP
  Add(peers, "Crypto++", CryptoPPCipherOf(*n, op));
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

// Crypto++'s TEA and XTEA are other algorithms than ours (other round
// functions, big-endian words): a speed reference only.
std::string NoteOf(std::string_view className, TCipherMode mode) {
  std::string note = mode == cmCTS ? "peers: CBC" : mode == cmCFB ? "peers: CFB8" : "";
  if (className == "TCipher_TEA" || className == "TCipher_TEAN")
    note += std::string(note.empty() ? "" : "; ") + "Crypto++ TEA/XTEA, other algorithms";
  return note;
}

}  // namespace

void AddCipherRows(const std::string& filter) {
  for (const auto& entry : CipherRegistry().Entries()) {
    const TCipherClass* cls = entry.Class;
    const std::string name = ShortClassName(cls);
    for (const CipherOp& op : CipherOps) {
      const std::string primitive = name + " " + op.Name;
      if (!Wanted(filter, primitive)) continue;
      // The peers code whole blocks only. Where a size is no multiple of the
      // block (3-Way's 12 bytes), every contestant codes the whole blocks in
      // it, so that all do the same work: ours would code the rest by the
      // tail rule, one block more, which at 64 bytes is a fifth more work.
      for (std::size_t size : Sizes)
        AddRow(primitive, size - size % static_cast<std::size_t>(cls->BlockSize), OurCipher(*cls, op),
               CipherPeers(cls->Name, op.PeerOp), NoteOf(cls->Name, op.Mode));
    }
    const std::string keySetup = name + " key setup";
    if (Wanted(filter, keySetup))
      AddRow(keySetup + " (given vector)", 0, OurKeySetup(*cls), CipherPeers(cls->Name, Op::KeySetup),
             std::to_string(KeyBytesOf(*cls)) + "-byte key; ours: Init with a given initial vector (wipe, schedule)" +
                 (SchedulesBothDirections(cls->Name) ? "; both directions, Crypto++ sets up both" : ""));
  }
  // The passphrase set-up: the RIPEMD-256 digest of the passphrase, the key
  // schedule and the encryption of the digest, beside the peers' schedule of
  // a raw key of the same length.
  if (Wanted(filter, "Blowfish passphrase setup")) {
    TRef<TCipher> blowfish = CipherRegistry().FindClass("Blowfish")->Create();
    AddRow("Blowfish passphrase setup", 0,
           [blowfish](std::uint8_t*, std::size_t) { blowfish->InitKey("a passphrase of ordinary length"); },
           CipherPeers("TCipher_Blowfish", Op::KeySetup), "peers: a raw 16-byte key");
  }
}

}  // namespace vexo::bench
