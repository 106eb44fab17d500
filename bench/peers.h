// What the side-by-side benchmark's sources share. peers_bench.cpp runs the
// rows and prints the table; each subsystem's source (cipher_rows.cpp,
// hash_rows.cpp, format_rows.cpp, kdf_rows.cpp) adds its rows: our routine
// first, then every peer library the build found (VEXO_PEER_<LIBRARY>) with
// the same algorithm. Every contestant's state (keys, contexts, output
// buffers) is made once, when its row is built; a run codes or hashes the
// row's buffer in place, as ours do, or does one operation (key setup,
// derivation) in the rows counted per call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vexo::bench {

using Work = std::function<void(std::uint8_t* data, std::size_t size)>;

struct Contestant {
  std::string Library;
  Work Run;
};

// The byte sizes of every per-byte row.
inline constexpr std::size_t Sizes[] = {64, 4096, 1 << 20};

// The key and initial vector every contestant is keyed with.
extern const std::uint8_t Key[48];
extern const std::uint8_t IV[16];

// The row buffer of Size bytes, the same fixed pattern on every call.
std::vector<std::uint8_t>& Buffer(std::size_t size);

// Adds a row: Primitive at Size bytes per run, or, with Size 0, counted per
// call. Ours comes first; Note says what the peers run when it differs.
void AddRow(std::string primitive, std::size_t size, Work ours, std::vector<Contestant> peers, std::string note = {});
// Appends Work under Library when the library has the algorithm (Work set).
void Add(std::vector<Contestant>& peers, const char* library, Work work);

// Where a peer's returned value is stored, so the call stays.
extern volatile unsigned long Sink;

// The rows of each subsystem whose names contain Filter (all when empty).
void AddCipherRows(const std::string& filter);
void AddHashRows(const std::string& filter);
void AddFormatRows(const std::string& filter);
void AddKdfRows(const std::string& filter);

inline bool Wanted(const std::string& filter, const std::string& name) {
  return filter.empty() || name.find(filter) != std::string::npos;
}

}  // namespace vexo::bench
