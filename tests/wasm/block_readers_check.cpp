// Run in the WebAssembly build under Node.js: the block readers the module
// has give the bits of the byte-at-a-time reader, for every byte value at
// every place and every block cut short, as the native test checks them
// in each x86 form. Exits 1 on the first difference.
#include <cstddef>
#include <cstdio>
#include <vector>

#include "references/lexer/block_bits.h"

int main() {
  using sqltables::refs::BlockBits;
  using sqltables::refs::ReadBlockBytes;
  long blocks = 0;
  for (const sqltables::refs::BlockReader read : sqltables::refs::BlockReaders()) {
    for (std::size_t count = 0; count <= 64; ++count) {
      for (int first = 0; first < 256; ++first) {
        for (const int step : {1, 3, 97}) {
          // Nothing past the text: a reader must not look beyond `count`.
          std::vector<unsigned char> block(count);
          for (std::size_t k = 0; k < count; ++k) {
            block[k] = static_cast<unsigned char>(first + step * static_cast<int>(k));
          }
          const BlockBits got = read(block.data(), count);
          const BlockBits want = ReadBlockBytes(block.data(), count);
          ++blocks;
          if (got.word != want.word || got.blank != want.blank || got.quiet != want.quiet) {
            std::printf("block of %zu bytes from %d by %d: the bits differ\n", count, first, step);
            return 1;
          }
        }
      }
    }
  }
  std::printf("%ld blocks read alike\n", blocks);
  return 0;
}
