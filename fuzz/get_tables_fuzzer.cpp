// Arbitrary bytes through GetTables: it returns, gives the same result twice,
// gives at the top level the empty text or lines ended by CR LF without the
// byte 255, and agrees byte for byte with the step-by-step reference, with
// every form of the passes that the processor runs (pass_forms.h), each
// pass of a form also against its portable form; and gettables --json
// writes the result as one line of valid JSON and UTF-8, with a member of
// "tables" or "aliases" for each of its lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <rapidjson/document.h>

#include "get_tables_reference.h"
#include "json_output.h"
#include "get_tables/item_splitter.h"
#include "blocks/pass_forms.h"
#include "get_tables/remainder_marker.h"
#include "get_tables/statement_normaliser.h"
#include "uGetTables.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckJson(std::string_view result) {
  std::string json;
  sqltables::cli::AppendTablesJson({"fuzz", -1}, result, json);
  Check(json.find('\n') == json.size() - 1);
  rapidjson::Document line;
  line.Parse<rapidjson::kParseValidateEncodingFlag>(json.data(), json.size() - 1);
  Check(!line.HasParseError() && line.IsObject());
  std::size_t lines = 0;
  for (std::size_t at = 0; at < result.size(); ++lines) {
    const std::size_t end = result.find("\r\n", at);
    at = end == std::string_view::npos ? result.size() : end + 2;
  }
  Check(line["tables"].Size() + line["aliases"].Size() == lines);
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
    CheckJson(fast);
  }
}

// The passes of the form now active, called directly, against their
// portable forms.
void CheckPasses(std::string_view statement) {
  using namespace sqltables;
  auto normalise = NormaliseStatementPortable;
  auto replace_for_items = ReplaceForItemsPortable;
  auto mark_remainder = MarkRemainderPortable;
#if defined(__x86_64__)
  if (ActivePassForm() == PassForm::kAvx2) {
    normalise = NormaliseStatementAvx2;
    replace_for_items = ReplaceForItemsAvx2;
    mark_remainder = MarkRemainderAvx2;
  } else if (ActivePassForm() == PassForm::kAvx512Bw) {
    normalise = NormaliseStatementAvx512Bw;
    replace_for_items = ReplaceForItemsAvx512Bw;
    mark_remainder = MarkRemainderAvx512Bw;
  } else if (ActivePassForm() == PassForm::kAvx512) {
    normalise = NormaliseStatementAvx512;
    replace_for_items = ReplaceForItemsAvx512;
    mark_remainder = MarkRemainderAvx512;
  }
#endif
  if (ActivePassForm() == PassForm::kPortable) return;

  static NormalisedStatement form;
  static NormalisedStatement portable;
  normalise(statement, form);
  NormaliseStatementPortable(statement, portable);
  Check(form.text == portable.text);
  Check(form.selects == portable.selects);
  Check(form.froms == portable.froms);

  static std::string form_items;
  static std::string portable_items;
  const std::size_t room = 2 * statement.size() + kReplacementPadding;
  form_items.resize(room);
  portable_items.resize(room);
  const char* form_end = replace_for_items(statement, form_items.data());
  const char* portable_end =
      ReplaceForItemsPortable(statement, portable_items.data());
  Check(std::string_view(form_items.data(), form_end - form_items.data()) ==
        std::string_view(portable_items.data(),
                         portable_end - portable_items.data()));

  static std::string marked[4];
  for (std::string& copy : marked) copy.assign(statement.size(), '#');
  const bool parens =
      mark_remainder(statement, marked[0].data(), marked[1].data());
  Check(parens == MarkRemainderPortable(statement, marked[2].data(),
                                        marked[3].data()));
  Check(marked[0] == marked[2] && marked[1] == marked[3]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view statement(reinterpret_cast<const char*>(data), size);
  // Every form the processor runs, the fastest last so that it stays on.
  for (sqltables::PassForm form : sqltables::kPassForms) {
    if (!sqltables::UsePassForm(form)) continue;
    CheckPasses(statement);
    CheckDepth(statement, 0);
    if (form == sqltables::BestPassForm()) CheckDepth(statement, 1);
  }
  return 0;
}
