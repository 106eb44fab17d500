// The peer libraries of the side-by-side benchmark, each compiled in only
// when the build found it (VEXO_PEER_<LIBRARY>). Every peer routine codes or
// hashes a buffer in place, as ours do, with its state set up beforehand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vexo::bench {

using Work = std::function<void(std::uint8_t* data, std::size_t size)>;

enum class Op { EcbEncode, EcbDecode, CbcEncode, CbcDecode, Cfb8Decode, Base64Encode, Base64Decode, HexEncode, HexDecode };

struct PeerWork {
  std::string Library;
  Work Run;
};

// Loads OpenSSL's legacy provider and starts libgcrypt and libtomcrypt.
void InitPeers();

// The peers of a cipher class (by its class name) for one operation.
std::vector<PeerWork> CipherPeers(std::string_view className, Op op);
// The peers of a hash class (by its class name): start, whole buffer, digest.
std::vector<PeerWork> HashPeers(const std::string& className);
// The peers of a text format operation; decoding peers decode their own
// encoding of Data.
std::vector<PeerWork> FormatPeers(Op op, const std::vector<std::uint8_t>& data);

}  // namespace vexo::bench
