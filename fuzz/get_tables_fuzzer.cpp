// Arbitrary bytes through GetTables: it returns, gives the same result twice,
// gives at the top level the empty text or lines ended by CR LF without the
// byte 255, and agrees byte for byte with the step-by-step reference, with
// the passes' forms for 64-byte blocks and with their portable forms.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "get_tables_reference.h"
#include "item_splitter.h"
#include "statement_normaliser.h"
#include "wide_support.h"
#include "uGetTables.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckDepth(std::string_view statement, int depth) {
  std::string fast;
  sqltables::GetTables(statement, depth, fast);
  std::string again = "stale";
  sqltables::GetTables(statement, depth, again);
  Check(fast == again);
  std::string reference;
  sqltables::reference::GetTables(statement, depth, reference);
  Check(fast == reference);
  if (depth == 0) {
    Check(fast.empty() || (fast.size() >= 2 && fast.compare(fast.size() - 2, 2,
                                                            "\r\n") == 0));
    Check(fast.find('\xFF') == std::string::npos);
  }
}

void CheckNormalisers(std::string_view statement) {
  if (!sqltables::HasWideBlocks()) return;
  static sqltables::NormalisedStatement wide;
  static sqltables::NormalisedStatement portable;
  sqltables::NormaliseStatementWide(statement, wide);
  sqltables::NormaliseStatementPortable(statement, portable);
  Check(wide.text == portable.text);
  Check(wide.selects == portable.selects);
  Check(wide.froms == portable.froms);
  static std::string wide_items;
  static std::string portable_items;
  const std::size_t room = 2 * statement.size() + sqltables::kReplacementPadding;
  wide_items.resize(room);
  portable_items.resize(room);
  const char* wide_end =
      sqltables::ReplaceForItemsWide(statement, wide_items.data());
  const char* portable_end =
      sqltables::ReplaceForItemsPortable(statement, portable_items.data());
  Check(std::string_view(wide_items.data(), wide_end - wide_items.data()) ==
        std::string_view(portable_items.data(),
                         portable_end - portable_items.data()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view statement(reinterpret_cast<const char*>(data), size);
  CheckNormalisers(statement);
  CheckDepth(statement, 0);
  CheckDepth(statement, 1);
  // The portable forms of the passes, where the wide ones ran above.
  if (sqltables::HasWideBlocks()) {
    sqltables::UseWideBlocks(false);
    CheckDepth(statement, 0);
    sqltables::UseWideBlocks(true);
  }
  return 0;
}
