// The items of a FROM remainder.
#ifndef SQLTABLES_CORE_ITEM_SPLITTER_H
#define SQLTABLES_CORE_ITEM_SPLITTER_H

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

}  // namespace sqltables

#endif  // SQLTABLES_CORE_ITEM_SPLITTER_H
