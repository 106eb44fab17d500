// The text format rows: base 64, hexadecimal and UU, encoding and decoding
// at each size, beside OpenSSL's, Botan's and nettle's base 64 and
// hexadecimal coders and a plain table hexadecimal coder; UU has no peer.
// The rate counts the binary side's bytes; decoding reads the text that
// encoding the row's buffer gives. Ours returns a new string on every call;
// the peers write into buffers made once, with their buffer interfaces.
#include <array>
#include <memory>
#include <string>

#include "bench/peers.h"
#include "protection/string_format.h"

#if VEXO_PEER_OPENSSL
#include <openssl/evp.h>
#endif
#if VEXO_PEER_BOTAN
#include <botan/base64.h>
#include <botan/hex.h>
#endif
#if VEXO_PEER_NETTLE
#include <nettle/base16.h>
#include <nettle/base64.h>
#endif

namespace vexo::bench {

namespace {

// Op chooses only the peers' work: FormatPeers hands it to one factory per library, and each
// factory returns an empty Work for an operation it has no coder for. Our own side is steered by a
// format number and an encode flag instead, so the table in AddFormatRows has to keep the two in
// step.
enum class Op { Base64Encode, Base64Decode, HexEncode, HexDecode, UuEncode, UuDecode };

using Bytes = std::vector<std::uint8_t>;
using Text = std::string;

// A buffer of Size bytes made once and shared by a contestant's runs.
template <class T>
std::shared_ptr<T> Made(std::size_t size) {
  // The fill element is spelled out because std::string has no constructor from a size alone. The
  // closures hold the shared_ptr, so copying one shares the buffer instead of allocating another.
  return std::make_shared<T>(size, typename T::value_type{});
}

Work OurFormat(std::int32_t format, bool encode, std::size_t size) {
  // Encoding needs nothing prepared, so size goes unused here and the run's own data and n are
  // what gets encoded.
  if (encode)
    return [format](std::uint8_t* data, std::size_t n) {
      Sink = BinaryToText(data, static_cast<std::int64_t>(n), format).size();
    };
  // The text is encoded here, before the closure exists, so a decoding run contains no encoding.
  auto text = std::make_shared<Text>(BinaryToText(Buffer(size).data(), static_cast<std::int64_t>(size), format));
  return [format, text](std::uint8_t*, std::size_t) {
    Sink = TextToBinary(text->data(), static_cast<std::int64_t>(text->size()), format).size();
  };
}

// The plain table coder: one lookup per nibble out, one per character in.
Work TableHex(Op op, const Bytes& data) {
  // Static, so the closures below can use it without capturing it. Byte 0xA7 gives digits[10] =
  // 'A', then digits[7] = '7'.
  static const char digits[] = "0123456789ABCDEF";
  if (op == Op::HexEncode) {
    // Two characters per byte of data; a run must not pass more bytes than data holds.
    auto out = Made<Text>(2 * data.size());
    return [out](std::uint8_t* d, std::size_t size) {
      for (std::size_t i = 0; i < size; ++i) {
        (*out)[2 * i] = digits[d[i] >> 4];
        (*out)[2 * i + 1] = digits[d[i] & 15];
      }
    };
  }
  // Built once, on the first decoding request. Entries outside the hexadecimal digits stay 0, so
  // the decoder maps such characters to 0 and reports nothing.
  static const auto values = [] {
    std::array<std::uint8_t, 256> v{};
    for (int i = 0; i < 10; ++i) v['0' + i] = static_cast<std::uint8_t>(i);
    // Both cases of a letter share a value: 'B' and 'b' give 11.
    for (int i = 0; i < 6; ++i) v['A' + i] = v['a' + i] = static_cast<std::uint8_t>(10 + i);
    return v;
  }();
  auto text = Made<Text>(2 * data.size());
  for (std::size_t i = 0; i < data.size(); ++i) {
    (*text)[2 * i] = digits[data[i] >> 4];
    (*text)[2 * i + 1] = digits[data[i] & 15];
  }
  auto out = Made<Bytes>(data.size());
  return [text, out](std::uint8_t*, std::size_t) {
    // Read as unsigned, since plain char may be signed and a negative value would index before the
    // table.
    const auto* in = reinterpret_cast<const std::uint8_t*>(text->data());
    // The output size bounds the loop, and each step reads two characters: "3F" gives 3 << 4 | 15
    // = 63.
    for (std::size_t i = 0; i < out->size(); ++i)
      (*out)[i] = static_cast<std::uint8_t>(values[in[2 * i]] << 4 | values[in[2 * i + 1]]);
  };
}

#if VEXO_PEER_OPENSSL
Work OpenSSLFormat(Op op, const Bytes& data) {
  // Four characters for each group of three bytes, the last group rounded up: 16 bytes give 4 *
  // (18 / 3) = 24.
  const std::size_t textSize = 4 * ((data.size() + 2) / 3);
  if (op == Op::Base64Encode) {
    // EVP_EncodeBlock also writes a terminating NUL, hence the extra byte.
    auto out = Made<Bytes>(textSize + 1);
    return [out](std::uint8_t* d, std::size_t size) {
      Sink = static_cast<unsigned long>(EVP_EncodeBlock(out->data(), d, static_cast<int>(size)));
    };
  }
  if (op != Op::Base64Decode) return {};
  auto text = Made<Bytes>(textSize + 1);
  // The returned length leaves out the NUL, so the resize cuts it off and the decoder gets a whole
  // number of four-character groups.
  text->resize(static_cast<std::size_t>(EVP_EncodeBlock(text->data(), data.data(), static_cast<int>(data.size()))));
  // EVP_DecodeBlock writes three bytes for every four characters and counts padding as zero bytes:
  // 16 bytes of data become 24 characters and need room for 18.
  auto out = Made<Bytes>(text->size() / 4 * 3);
  return [text, out](std::uint8_t*, std::size_t) {
    Sink = static_cast<unsigned long>(EVP_DecodeBlock(out->data(), text->data(), static_cast<int>(text->size())));
  };
}
#endif

#if VEXO_PEER_BOTAN
Work BotanFormat(Op op, const Bytes& data) {
  switch (op) {
    case Op::Base64Encode: {
      auto out = Made<Text>(Botan::base64_encode_max_output(data.size()));
      return [out](std::uint8_t* d, std::size_t size) {
        std::size_t consumed = 0;
        // The final true marks the input as complete, so a short last group is padded and not left
        // unconsumed.
        Sink = Botan::base64_encode(out->data(), d, size, consumed, true);
      };
    }
    case Op::HexEncode: {
      auto out = Made<Text>(2 * data.size());
      return [out](std::uint8_t* d, std::size_t size) { Botan::hex_encode(out->data(), d, size); };
    }
    case Op::Base64Decode:
    case Op::HexDecode: {
      const bool base64 = op == Op::Base64Decode;
      auto text = std::make_shared<Text>(base64 ? Botan::base64_encode(data.data(), data.size())
                                                : Botan::hex_encode(data.data(), data.size()));
      // The base 64 decoder works in whole groups of three bytes, so it can touch up to two bytes
      // beyond the data; the spare three cover that.
      auto out = Made<Bytes>(data.size() + 3);
      if (base64)
        return [text, out](std::uint8_t*, std::size_t) {
          // The false makes whitespace an error and not something to skip; the text made above has
          // none.
          Sink = Botan::base64_decode(out->data(), text->data(), text->size(), false);
        };
      return [text, out](std::uint8_t*, std::size_t) {
        Sink = Botan::hex_decode(out->data(), text->data(), text->size(), false);
      };
    }
    default: return {};
  }
}
#endif

#if VEXO_PEER_NETTLE
Work NettleFormat(Op op, const Bytes& data) {
  switch (op) {
    case Op::Base64Encode: {
      auto out = Made<Text>(BASE64_ENCODE_RAW_LENGTH(data.size()));
      return [out](std::uint8_t* d, std::size_t size) { nettle_base64_encode_raw(out->data(), size, d); };
    }
    case Op::HexEncode: {
      auto out = Made<Text>(BASE16_ENCODE_LENGTH(data.size()));
      // nettle takes the length before the source, the reverse of Botan's order.
      return [out](std::uint8_t* d, std::size_t size) { nettle_base16_encode_update(out->data(), size, d); };
    }
    case Op::Base64Decode:
    case Op::HexDecode: {
      const bool base64 = op == Op::Base64Decode;
      auto text = Made<Text>(base64 ? BASE64_ENCODE_RAW_LENGTH(data.size()) : BASE16_ENCODE_LENGTH(data.size()));
      if (base64)
        nettle_base64_encode_raw(text->data(), data.size(), data.data());
      else
        nettle_base16_encode_update(text->data(), data.size(), data.data());
      // Sized by the text, which is more than either decoder needs, as both shrink their input.
      auto out = Made<Bytes>(text->size());
      return [text, out, base64](std::uint8_t*, std::size_t) {
        std::size_t length = out->size();
        if (base64) {
          // The context carries leftover bits from one update to the next, so each run starts a
          // fresh one.
          base64_decode_ctx ctx;
          nettle_base64_decode_init(&ctx);
          nettle_base64_decode_update(&ctx, &length, out->data(), text->size(), text->data());
        } else {
          base16_decode_ctx ctx;
          nettle_base16_decode_init(&ctx);
          nettle_base16_decode_update(&ctx, &length, out->data(), text->size(), text->data());
        }
        Sink = length;
      };
    }
    default: return {};
  }
}
#endif

// The peers of a text format operation; decoding peers decode their own
// encoding of Data.
std::vector<Contestant> FormatPeers(Op op, const Bytes& data) {
  std::vector<Contestant> peers;
#if VEXO_PEER_OPENSSL
  Add(peers, "OpenSSL", OpenSSLFormat(op, data));
#endif
#if VEXO_PEER_BOTAN
  Add(peers, "Botan", BotanFormat(op, data));
#endif
#if VEXO_PEER_NETTLE
  Add(peers, "nettle", NettleFormat(op, data));
#endif
  // UU is absent here and empty in the library factories, so its rows get no usable peer.
  if (op == Op::HexEncode || op == Op::HexDecode) Add(peers, "plain table", TableHex(op, data));
  return peers;
}

}  // namespace

void AddFormatRows(const std::string& filter) {
  // Encode sets our direction and PeerOp the peers', so both must describe the same operation or a
  // row would compare unlike work.
  const struct {
    const char* Name;
    std::int32_t Format;
    bool Encode;
    Op PeerOp;
  } formats[] = {{"base64 encode", 4196, true, Op::Base64Encode}, {"base64 decode", 4196, false, Op::Base64Decode},
                 {"hex encode", 16, true, Op::HexEncode},         {"hex decode", 16, false, Op::HexDecode},
                 {"uu encode", 21845, true, Op::UuEncode},        {"uu decode", 21845, false, Op::UuDecode}};
  for (const auto& f : formats) {
    if (!Wanted(filter, f.Name)) continue;
    // Everything is built anew for each size, because the peers' buffers and the prepared texts
    // are cut to it.
    for (std::size_t size : Sizes)
      AddRow(f.Name, size, OurFormat(f.Format, f.Encode, size), FormatPeers(f.PeerOp, Buffer(size)));
  }
}

}  // namespace vexo::bench
