// The two copies of a FROM remainder that the extraction searches and cuts,
// and the search for the clause keyword that ends it.
#ifndef SQLTABLES_CORE_GET_TABLES_REMAINDER_MARKER_H
#define SQLTABLES_CORE_GET_TABLES_REMAINDER_MARKER_H

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sqltables {

// Stands for a blank inside quoted text from the FROM remainder on.
inline constexpr char kQuotedBlank = '\xFF';

// Writes the remainder as typed to `out` and lower-cased to `low` (each
// with room for its bytes); inside its quoted stretches each blank is
// marked in both and every other byte masked with "$" in `low`. The quote
// state is clear at its start, since the " from " before it stood outside
// quotes. True when it holds a "(" outside quotes.
bool MarkRemainder(std::string_view remainder, char* out, char* low);

// The forms MarkRemainder chooses from (pass_forms.h); the last two only
// for processors that CanRun(kAvx2), kAvx512Bw or kAvx512 (x86-64 only).
bool MarkRemainderPortable(std::string_view remainder, char* out, char* low);
bool MarkRemainderAvx2(std::string_view remainder, char* out, char* low);
bool MarkRemainderAvx512Bw(std::string_view remainder, char* out, char* low);
bool MarkRemainderAvx512(std::string_view remainder, char* out, char* low);

// The blanks of the 64 bytes from `s` of the search copy that stand before
// a byte that begins the word of a clause keyword (keywords.h), as bits.
// Only for processors that CanRun(kAvx512Bw) (x86-64 only).
std::uint64_t ClauseKeywordStartsAvx512Bw(std::string_view search,
                                          std::ptrdiff_t s);

}  // namespace sqltables

#endif  // SQLTABLES_CORE_GET_TABLES_REMAINDER_MARKER_H
