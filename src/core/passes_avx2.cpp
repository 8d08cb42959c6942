// The forms of the passes that work on blocks of 64 bytes, for processors
// with AVX2: 32 bytes an instruction, a block in two registers.
// Only called where CanRun(PassForm::kAvx2).
#if defined(__x86_64__)

#include "blocks_avx2.h"
#include "item_splitter.h"
#include "normalised_stretch.h"
#include "remainder_marker.h"
#include "statement_normaliser.h"

#define SQLTABLES_BLOCKS SQLTABLES_AVX2

namespace sqltables {

namespace avx2 {
#include "classified_blocks.inc"
#include "item_splitter_blocks.inc"
#include "remainder_marker_blocks.inc"
#include "stable_stretch_blocks.inc"
#include "statement_normaliser_blocks.inc"
}  // namespace avx2

SQLTABLES_AVX2 void NormaliseStatementAvx2(std::string_view statement,
                                           NormalisedStatement& out) {
  avx2::NormaliseInBlocks(statement, out);
}

SQLTABLES_AVX2 char* ReplaceForItemsAvx2(std::string_view remainder,
                                         char* out) {
  return avx2::ReplaceInBlocks(remainder, out);
}

SQLTABLES_AVX2 bool MarkRemainderAvx2(std::string_view remainder, char* out,
                                      char* low) {
  return avx2::MarkInBlocks(remainder, out, low);
}

SQLTABLES_AVX2 bool HasUnstableBytesAvx2(std::string_view text) {
  return avx2::HasUnstableBytesInBlocks(text);
}

}  // namespace sqltables

#endif  // defined(__x86_64__)
