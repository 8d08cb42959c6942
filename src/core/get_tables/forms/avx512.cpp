// The forms of the passes that work on blocks of 64 bytes, for processors
// with AVX-512 with its byte and VBMI2 instructions: a block in one register,
// packed in one instruction.
// Only called where CanRun(PassForm::kAvx512).
#if defined(__x86_64__)

#include "blocks/avx512.h"
#include "get_tables/item_splitter.h"
#include "get_tables/normalised_stretch.h"
#include "get_tables/remainder_marker.h"
#include "get_tables/statement_normaliser.h"

#define SQLTABLES_BLOCKS SQLTABLES_AVX512

namespace sqltables {

namespace avx512 {
#include "get_tables/generic/classified_blocks.inc"
#include "get_tables/generic/item_splitter_blocks.inc"
#include "get_tables/generic/remainder_marker_blocks.inc"
#include "get_tables/generic/stable_stretch_blocks.inc"
#include "get_tables/generic/statement_normaliser_blocks.inc"
}  // namespace avx512

SQLTABLES_AVX512 void NormaliseStatementAvx512(std::string_view statement,
                                               NormalisedStatement& out) {
  avx512::NormaliseInBlocks(statement, out);
}

SQLTABLES_AVX512 char* ReplaceForItemsAvx512(std::string_view remainder,
                                             char* out) {
  return avx512::ReplaceInBlocks(remainder, out);
}

SQLTABLES_AVX512 bool MarkRemainderAvx512(std::string_view remainder, char* out,
                                          char* low) {
  return avx512::MarkInBlocks(remainder, out, low);
}

SQLTABLES_AVX512 bool HasUnstableBytesAvx512(std::string_view text) {
  return avx512::HasUnstableBytesInBlocks(text);
}

}  // namespace sqltables

#endif  // defined(__x86_64__)
