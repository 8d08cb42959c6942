// The forms of the passes that work on blocks of 64 bytes, for processors
// with AVX2: 32 bytes an instruction, a block in two registers.
// Only called where CanRun(PassForm::kAvx2).
#if defined(__x86_64__)

#include "blocks/avx2.h"
#include "get_tables/item_splitter.h"
#include "get_tables/normalised_stretch.h"
#include "get_tables/remainder_marker.h"
#include "get_tables/statement_normaliser.h"

#define SQLTABLES_BLOCKS SQLTABLES_AVX2

namespace sqltables {

namespace avx2 {
#include "get_tables/generic/classified_blocks.inc"
#include "get_tables/generic/item_splitter_blocks.inc"
#include "get_tables/generic/remainder_marker_blocks.inc"
#include "get_tables/generic/stable_stretch_blocks.inc"
#include "get_tables/generic/statement_normaliser_blocks.inc"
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
