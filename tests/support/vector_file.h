// Published test vectors kept as data files under tests/data/, one file per
// algorithm, in a plain key = value form (tests/data/README.md):
//
//   # Source: where the vectors were published
//   Class = TCipher_Example
//
//   Key = 000102030405060708090a0b0c0d0e0f
//   Plain = 0011223344556677
//   Cipher = 4f2a...
//
//   Key = ...
//
// Records are separated by blank lines; '#' starts a comment line. Keys are
// case-sensitive; values are trimmed. Hexadecimal values may contain blanks.
// The first record of a file is its header: Class names the class whose
// vectors the other records are.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace vexo::testing {

struct TVectorRecord {
  std::map<std::string, std::string> Fields;
  int Line = 0;  // line of the record's first field, for failure messages

  bool Has(const std::string& key) const { return Fields.count(key) != 0; }
  const std::string& operator[](const std::string& key) const {
    auto it = Fields.find(key);
    if (it == Fields.end()) throw std::runtime_error("vector record at line " + std::to_string(Line) + " has no " + key);
    return it->second;
  }
};

// The records of tests/data/Name; throws when the file cannot be read, so a
// missing data file fails the test instead of passing it with no vectors.
inline std::vector<TVectorRecord> ReadVectorFile(const std::string& name) {
  const std::string path = std::string(VEXO_TEST_DATA_DIR) + "/" + name;
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read vector file " + path);
  std::vector<TVectorRecord> records;
  TVectorRecord current;
  std::string line;
  const auto trim = [](std::string s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return std::string();
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
  };
  const auto flush = [&] {
    if (!current.Fields.empty()) records.push_back(std::move(current));
    current = {};
  };
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string text = trim(line);
    if (text.empty()) {
      flush();
      continue;
    }
    if (text[0] == '#') continue;
    const auto equals = text.find('=');
    if (equals == std::string::npos) throw std::runtime_error(path + ":" + std::to_string(number) + ": no '='");
    if (current.Fields.empty()) current.Line = number;
    current.Fields[trim(text.substr(0, equals))] = trim(text.substr(equals + 1));
  }
  flush();
  if (records.empty()) throw std::runtime_error("no vectors in " + path);
  return records;
}

// A data file read as its class and vectors.
struct TVectorFile {
  std::string FileName;  // "blowfish.txt"
  std::string Class;     // the header's Class: "TCipher_Blowfish"
  // The header's Form: empty when the records apply to the class as they
  // stand; otherwise how they were published (another byte order, the
  // published key schedule), which the class's own test maps.
  std::string Form;
  std::vector<TVectorRecord> Vectors;
};

inline TVectorFile ReadClassVectorFile(const std::string& name) {
  std::vector<TVectorRecord> records = ReadVectorFile(name);
  if (!records.front().Has("Class")) throw std::runtime_error(name + " does not begin with a Class header");
  const TVectorRecord& header = records.front();
  TVectorFile file{name, header["Class"], header.Has("Form") ? header["Form"] : std::string(), {}};
  file.Vectors.assign(std::make_move_iterator(records.begin() + 1), std::make_move_iterator(records.end()));
  return file;
}

// Every tests/data/*.txt, by file name.
inline std::vector<TVectorFile> ReadAllVectorFiles() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(VEXO_TEST_DATA_DIR))
    if (entry.is_regular_file() && entry.path().extension() == ".txt") names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  std::vector<TVectorFile> files;
  for (const std::string& name : names) files.push_back(ReadClassVectorFile(name));
  return files;
}

}  // namespace vexo::testing
