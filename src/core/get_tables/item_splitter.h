// The items of a FROM remainder.
#ifndef SQLTABLES_CORE_GET_TABLES_ITEM_SPLITTER_H
#define SQLTABLES_CORE_GET_TABLES_ITEM_SPLITTER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sqltables {

class ItemList {
 public:
  // Splits `remainder` into items: a comma, " join " in any case and a line
  // break end an item; parentheses become blanks, asterisks vanish and each
  // pair of blanks becomes one. Each item then loses the join condition
  // (from the first join keyword in table order on) and its blanks and
  // control characters at both ends; empty items go.
  void Split(std::string_view remainder);

  // The items, in order; valid until the next Split.
  const std::vector<std::string_view>& Items() const { return items_; }

 private:
  std::string text_;
  std::vector<std::string_view> items_;
};

// The six replacements that make the items' text, written to `out`, which
// has room for twice the remainder and kReplacementPadding bytes more;
// return the end of what they wrote. The forms Split chooses from
// (pass_forms.h): a byte-wise one for every processor, and two that only
// processors that CanRun(kAvx2), kAvx512Bw or kAvx512 may call (x86-64 only).
inline constexpr std::size_t kReplacementPadding = 64;
char* ReplaceForItemsPortable(std::string_view remainder, char* out);
char* ReplaceForItemsAvx2(std::string_view remainder, char* out);
char* ReplaceForItemsAvx512Bw(std::string_view remainder, char* out);
char* ReplaceForItemsAvx512(std::string_view remainder, char* out);

// The bytes of the 64 from `s` of the items' text that their cutting
// visits, as bits: line breaks (not the LF of a CR LF), and blanks before
// a byte that may begin the word of a join keyword. Only for processors
// that CanRun(kAvx512Bw) (x86-64 only).
std::uint64_t ItemCutEventsAvx512Bw(std::string_view text, std::ptrdiff_t s);

}  // namespace sqltables

#endif  // SQLTABLES_CORE_GET_TABLES_ITEM_SPLITTER_H
