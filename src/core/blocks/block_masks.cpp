#include "blocks/block_masks.h"

namespace sqltables {

namespace {

constexpr std::array<ByteSplat, 256> MakeSplats() {
  std::array<ByteSplat, 256> table{};
  for (int c = 0; c < 256; ++c) {
    for (char& byte : table[static_cast<std::size_t>(c)].bytes) {
      byte = static_cast<char>(c);
    }
  }
  return table;
}

}  // namespace

// Defined apart from its readers, so that they load the bytes in place of
// building them.
const std::array<ByteSplat, 256> kByteSplats = MakeSplats();

}  // namespace sqltables
