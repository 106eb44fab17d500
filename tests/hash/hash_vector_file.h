// Runs the published vectors of a hash kept in tests/data/<file>: the first
// record names the class (Class = THash_X); each further record has a Text
// (ASCII) or a Message (hexadecimal), an optional Repeat count of it, and
// the Digest in hexadecimal.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "hash_test_util.h"
#include "support/vector_file.h"

namespace vexo::testing {

inline std::vector<std::uint8_t> MessageFromHex(std::string_view text) {
  std::vector<std::uint8_t> out;
  int high = -1;
  for (char ch : text) {
    if (ch == ' ') continue;
    const int v = ch >= '0' && ch <= '9'   ? ch - '0'
                  : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                  : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                           : throw std::invalid_argument("not hexadecimal: " + std::string(text));
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<std::uint8_t>(high << 4 | v));
      high = -1;
    }
  }
  return out;
}

// The digest of Message repeated Repeat times, fed one repetition per Feed.
inline std::string DigestOfRecord(const THashClass &cls, const TVectorRecord &record) {
  std::vector<std::uint8_t> message;
  if (record.Has("Text")) {
    const std::string &text = record["Text"];
    message.assign(text.begin(), text.end());
  } else {
    message = MessageFromHex(record["Message"]);
  }
  const long repeat = record.Has("Repeat") ? std::stol(record["Repeat"]) : 1;
  TRef<THash> hash = cls.Create();
  hash->Start();
  for (long i = 0; i < repeat; ++i) hash->Feed(message.data(), static_cast<std::int64_t>(message.size()));
  hash->Finish();
  return DigestHex(*hash);
}

// Every record of File through Cls; returns the number of vectors run.
inline int ExpectVectorFile(const THashClass &cls, const std::string &file) {
  const std::vector<TVectorRecord> records = ReadVectorFile(file);
  EXPECT_EQ(records.front()["Class"], cls.Name) << file;
  int run = 0;
  for (std::size_t i = 1; i < records.size(); ++i, ++run) {
    std::string digest = records[i]["Digest"];
    for (char &ch : digest) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(DigestOfRecord(cls, records[i]), digest) << file << " line " << records[i].Line;
  }
  return run;
}

}  // namespace vexo::testing
