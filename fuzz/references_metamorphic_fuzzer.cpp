// Arbitrary bytes as a script, changed in ways that change no table
// (metamorphic.h): a change that moves a table is a finding, and the rule
// it shows is then fixed, not the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "metamorphic.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string finding = sqltables::metamorphic::Finding(
      std::string_view(reinterpret_cast<const char*>(data), size));
  if (finding.empty()) return 0;
  std::fprintf(stderr, "references_metamorphic_fuzzer: ");
  std::fwrite(finding.data(), 1, finding.size(), stderr);
  std::abort();
}
