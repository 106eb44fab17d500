// The 21 algorithm names the window offers, in list order (which is also
// their sorted order). Ten of them name a registered cipher; the others are
// not known to the cipher registry and code with the default cipher class.
// The window and the command-line companion both take their names from here.
#pragma once

#include <array>
#include <string_view>

namespace vexo {

inline constexpr std::array<std::string_view, 21> KnownAlgorithmNames = {
    "3Way", "Blowfish", "Cast 128", "Cast 256", "Diamond II",  "Gost",  "IDEA",
    "Mars", "Misty 1",  "Q128",     "RC2",      "RC4",         "RC5",   "RC6",
    "Rijndael", "Sapphire II", "SCOP", "Shark", "Square", "TEA", "Twofish"};

}  // namespace vexo
