// The classes of 64 bytes at a time that the lexer's bulk runs read, as bit
// masks, in the widest vectors the processor runs.
#ifndef SQLTABLES_CORE_REFERENCES_LEXER_BLOCK_BITS_H
#define SQLTABLES_CORE_REFERENCES_LEXER_BLOCK_BITS_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sqltables::refs {

// Bit k stands for byte k of the block.
struct BlockBits {
  std::uint64_t word = 0;   // plain word bytes (WordBytes16)
  std::uint64_t blank = 0;  // space, tab, line breaks, VT, FF
  std::uint64_t quiet = 0;  // . : ! % & * + < = > ? |
};

// Reads the 64 bytes at `p`, of which the first `count` are the text's (all
// of them when `count` is 64 or more); the rest read as ";", and no byte
// past `p + count` is read.
using BlockReader = BlockBits (*)(const unsigned char* p, std::size_t count);

// The reader for the pass form the process runs (pass_forms.h): every
// reader gives the same bits.
BlockReader ActiveBlockReader();

// The reader of one byte at a time, for processors without vectors.
BlockBits ReadBlockBytes(const unsigned char* p, std::size_t count);

// Every reader of this build that the processor runs, the active one
// first: they give the same bits.
std::vector<BlockReader> BlockReaders();

}  // namespace sqltables::refs

#endif  // SQLTABLES_CORE_REFERENCES_LEXER_BLOCK_BITS_H
