// Arbitrary bytes through GetTables: it returns, gives the same result twice,
// gives at the top level the empty text or lines ended by CR LF without the
// byte 255, and agrees byte for byte with the step-by-step reference.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "get_tables_reference.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view statement(reinterpret_cast<const char*>(data), size);
  CheckDepth(statement, 0);
  CheckDepth(statement, 1);
  return 0;
}
