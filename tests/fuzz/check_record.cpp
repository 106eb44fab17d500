// check_record: the fuzz input as the text of a check record, which vexo-cli
// reads from beside a coded file and so must take as untrusted.
//
// The rules checked:
// - Parsing either refuses with ECheckRecord, whose message names the
//   record, or gives a record.
// - A record that parses writes back without refusal, to a text no longer
//   than the input, that parses to the same record and writes to the same
//   text again.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "managers/check_record.h"
#include "protection/support.h"

namespace vexo::fuzz {
namespace {

constexpr std::string_view Name = "fuzzed.vx.vxcheck";

// The string formats the record's hexadecimal goes through.
const bool Started = [] {
  InitSupport();
  return true;
}();

void CheckRecordText(std::string_view text) {
  TCheckRecord record;
  try {
    record = TCheckRecord::Parse(text, Name);
  } catch (const ECheckRecord& e) {
    VEXO_FUZZ_CHECK(std::string_view(e.what()).starts_with(Name));
    return;
  }
  std::string written;
  try {
    written = record.Write();
  } catch (const ECheckRecord&) {
    VEXO_FUZZ_FAIL("a parsed record is refused by Write");
  }
  VEXO_FUZZ_CHECK(written.size() <= text.size());
  const TCheckRecord again = TCheckRecord::Parse(written, Name);
  VEXO_FUZZ_CHECK(again == record);
  VEXO_FUZZ_CHECK(again.Write() == written);
}

}  // namespace
}  // namespace vexo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Twice the largest record, so that the size limit is met from both sides.
  const std::size_t n = size < 2 * vexo::CheckRecordMaxSize ? size : 2 * vexo::CheckRecordMaxSize;
  vexo::fuzz::CheckRecordText(std::string_view(reinterpret_cast<const char*>(data), n));
  return 0;
}
