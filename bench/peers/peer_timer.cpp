// Times one table-listing engine on every statement of a corpus, in its own
// process: GetTables; the table references with the JSON line that
// gettables --all --json writes ("references"); or the PostgreSQL parser
// (libpg_query), which parses each statement into a tree and collects the
// relation names in it.
// "gettables:FORM" runs GetTables with its passes in that form
// (pass_forms.h: portable, avx2, avx512bw, avx512); plain "gettables" in the
// fastest form the processor has.
//
// Output, tab-separated, one line per statement: file, median nanoseconds
// per call, 1 when the engine gave a list (0 when it refused), the names.
// A last line "total" gives the median time of a whole pass over the corpus.
#include <pg_query.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <string>
#include <vector>

#include "corpus.h"
#include "json_output.h"
#include "references/references.h"
#include "blocks/pass_forms.h"
#include "uGetTables.h"

namespace {

using Clock = std::chrono::steady_clock;

// The names a call found, and whether it gave any answer at all.
struct Answer {
  bool ok = false;
  std::string names;
};

Answer RunGetTables(const std::string& statement) {
  Answer answer{true, sqltables::GetTables(statement)};
  for (char& c : answer.names) {
    if (c == '\r') c = ' ';
    if (c == '\n') c = ';';
  }
  return answer;
}

Answer RunReferences(const std::string& script) {
  static sqltables::ScriptReferences refs;
  static std::string json;
  sqltables::FindReferences(script, refs);
  json.clear();
  sqltables::cli::AppendReferencesJson({"corpus", 0}, refs, json);
  Answer answer{true, {}};
  for (const sqltables::Reference& r : refs.references) {
    if (r.kind == sqltables::RefKind::kTable) answer.names.append(r.text).append(";");
  }
  return answer;
}

// The "relname" values of the JSON parse tree, in order.
std::string RelationNames(const char* tree) {
  std::string names;
  static const char kKey[] = "\"relname\":\"";
  for (const char* p = std::strstr(tree, kKey); p; p = std::strstr(p, kKey)) {
    p += sizeof kKey - 1;
    const char* end = std::strchr(p, '"');
    if (!end) break;
    names.append(p, end).append(";");
    p = end;
  }
  return names;
}

Answer RunPgQuery(const std::string& statement) {
  PgQueryParseResult result = pg_query_parse(statement.c_str());
  Answer answer;
  answer.ok = result.error == nullptr;
  if (answer.ok) answer.names = RelationNames(result.parse_tree);
  pg_query_free_parse_result(result);
  return answer;
}

template <typename F>
double MedianNanoseconds(F&& call, int runs) {
  std::vector<double> times;
  times.reserve(static_cast<std::size_t>(runs));
  for (int i = 0; i < runs; ++i) {
    const Clock::time_point start = Clock::now();
    call();
    times.push_back(
        std::chrono::duration<double, std::nano>(Clock::now() - start).count());
  }
  std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
  return times[static_cast<std::size_t>(runs / 2)];
}

}  // namespace

// Sets the form of the passes that `engine` ("gettables:FORM") names; false
// for an engine this tool does not know or a form the processor lacks.
bool ChooseForm(std::string_view engine) {
  constexpr std::string_view kPrefix = "gettables:";
  if (engine == "gettables") return true;
  sqltables::PassForm form;
  if (engine.substr(0, kPrefix.size()) != kPrefix ||
      !sqltables::PassFormNamed(engine.substr(kPrefix.size()), form)) {
    return false;
  }
  if (!sqltables::UsePassForm(form)) {
    std::fprintf(stderr, "peer_timer: this processor lacks %s\n",
                 std::string(sqltables::MissingInstructions(form)).c_str());
    return false;
  }
  return true;
}

int main(int argc, char** argv) {
  const std::string engine = argc == 3 ? argv[1] : "";
  if (engine != "pg_query" && engine != "references" && !ChooseForm(engine)) {
    std::fprintf(stderr,
                 "usage: peer_timer gettables[:FORM]|references|pg_query "
                 "CORPUS_DIR\n");
    return 2;
  }
  const bool pg = engine == "pg_query";
  Answer (*const run)(const std::string&) =
      pg ? RunPgQuery : engine == "references" ? RunReferences : RunGetTables;
  const std::vector<sqltables::corpus::Statement> corpus =
      sqltables::corpus::Read(argv[2]);

  for (int warm = 0; warm < 3; ++warm) {
    for (const auto& s : corpus) run(s.crlf);
  }
  for (const auto& s : corpus) {
    const Answer answer = run(s.crlf);
    const double ns = MedianNanoseconds([&] { run(s.crlf); }, pg ? 51 : 501);
    std::printf("%s\t%.0f\t%d\t%s\n", s.file.c_str(), ns, answer.ok ? 1 : 0,
                answer.names.c_str());
  }
  const double pass = MedianNanoseconds(
      [&] {
        for (const auto& s : corpus) run(s.crlf);
      },
      pg ? 21 : 201);
  std::printf("total\t%.0f\n", pass);
  return 0;
}
