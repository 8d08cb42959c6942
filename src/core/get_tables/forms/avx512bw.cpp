// The forms of the passes that work on blocks of 64 bytes, for processors
// with AVX-512 F/BW but no VBMI2: a block in one register, packed by
// quarters; and the keyword searches by block of both AVX-512 forms.
// Only called where CanRun(PassForm::kAvx512Bw).
#if defined(__x86_64__)

#include "blocks/avx512.h"
#include "get_tables/item_splitter.h"
#include "get_tables/normalised_stretch.h"
#include "get_tables/keywords.h"
#include "get_tables/remainder_marker.h"
#include "get_tables/statement_normaliser.h"

#define SQLTABLES_BLOCKS SQLTABLES_AVX512BW

namespace sqltables {

namespace avx512bw {
#include "get_tables/generic/classified_blocks.inc"
#include "get_tables/generic/item_splitter_blocks.inc"
#include "get_tables/generic/keyword_search_blocks.inc"
#include "get_tables/generic/remainder_marker_blocks.inc"
#include "get_tables/generic/stable_stretch_blocks.inc"
#include "get_tables/generic/statement_normaliser_blocks.inc"
}  // namespace avx512bw

SQLTABLES_AVX512BW void NormaliseStatementAvx512Bw(std::string_view statement,
                                                   NormalisedStatement& out) {
  avx512bw::NormaliseInBlocks(statement, out);
}

SQLTABLES_AVX512BW char* ReplaceForItemsAvx512Bw(std::string_view remainder,
                                                 char* out) {
  return avx512bw::ReplaceInBlocks(remainder, out);
}

SQLTABLES_AVX512BW bool MarkRemainderAvx512Bw(std::string_view remainder,
                                              char* out, char* low) {
  return avx512bw::MarkInBlocks(remainder, out, low);
}

SQLTABLES_AVX512BW bool HasUnstableBytesAvx512Bw(std::string_view text) {
  return avx512bw::HasUnstableBytesInBlocks(text);
}

SQLTABLES_AVX512BW std::uint64_t ItemCutEventsAvx512Bw(std::string_view text,
                                                       std::ptrdiff_t s) {
  return avx512bw::CutEventsInBlock(text, s);
}

SQLTABLES_AVX512BW std::uint64_t ClauseKeywordStartsAvx512Bw(
    std::string_view search, std::ptrdiff_t s) {
  return avx512bw::ClauseStartsInBlock(search, s);
}

}  // namespace sqltables

#endif  // defined(__x86_64__)
