// Speed of the table references: the corpus of real statements, with and
// without writing the JSON line gettables --all --json writes, one short
// statement, and scripts of 64 KB to 64 MB, read from memory, to show the
// cost per byte is flat.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "corpus.h"
#include "forms.h"
#include "json_output.h"
#include "references/lexer/lexer.h"
#include "references/qualified_names.h"
#include "references/references.h"
#include "references/scanner/scanner.h"

namespace {

const std::vector<std::string>& Corpus() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> t;
    for (auto& s : sqltables::corpus::Read(SQLTABLES_CORPUS_DIR)) {
      t.push_back(std::move(s.text));
    }
    return t;
  }();
  return texts;
}

std::int64_t CorpusBytes() {
  std::int64_t bytes = 0;
  for (const std::string& s : Corpus()) bytes += static_cast<std::int64_t>(s.size());
  return bytes;
}

void BM_ReferencesCorpus(benchmark::State& state) {
  sqltables::ScriptReferences refs;
  for (auto _ : state) {
    for (const std::string& s : Corpus()) {
      sqltables::FindReferences(s, refs);
      benchmark::DoNotOptimize(refs.references.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * CorpusBytes());
}
BENCHMARK(BM_ReferencesCorpus)->Unit(benchmark::kMicrosecond);

// As above, with every token read and dispatched on its own: what passing
// the quiet runs of an expression in bulk saves.
void BM_ReferencesCorpusOneByOne(benchmark::State& state) {
  sqltables::ScriptReferences refs;
  sqltables::refs::ScannerStacks stacks;
  for (auto _ : state) {
    for (const std::string& s : Corpus()) {
      refs.references.clear();
      refs.statements.clear();
      refs.ctes.clear();
      refs.diagnostics.clear();
      sqltables::refs::Scanner(s, refs, stacks, /*pass_quiet=*/false).Run();
      benchmark::DoNotOptimize(refs.references.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * CorpusBytes());
}
BENCHMARK(BM_ReferencesCorpusOneByOne)->Unit(benchmark::kMicrosecond);

void BM_ReferencesCorpusJson(benchmark::State& state) {
  sqltables::ScriptReferences refs;
  sqltables::QualifiedNames names;
  std::string out;
  for (auto _ : state) {
    for (const std::string& s : Corpus()) {
      sqltables::FindReferences(s, refs);
      sqltables::QualifyNames(s, refs, {}, names);
      out.clear();
      sqltables::cli::AppendReferencesJson({"corpus.sql", 0}, refs, names, out);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * CorpusBytes());
}
BENCHMARK(BM_ReferencesCorpusJson)->Unit(benchmark::kMicrosecond);

// The corpus's references found and qualified with `options`.
void QualifyCorpus(benchmark::State& state, const sqltables::NameOptions& options) {
  sqltables::ScriptReferences refs;
  sqltables::QualifiedNames names;
  for (auto _ : state) {
    for (const std::string& s : Corpus()) {
      sqltables::FindReferences(s, refs);
      sqltables::QualifyNames(s, refs, options, names);
      benchmark::DoNotOptimize(names.parts.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * CorpusBytes());
}

// The references' qualified names over the corpus, without options (as
// every --all --json line has them) and with a dialect and defaults.
void BM_ReferencesCorpusQualified(benchmark::State& state) {
  sqltables::NameOptions options;
  if (state.range(0) == 1) options = {sqltables::Dialect::kSnowflake, "shop", "raw", {}};
  QualifyCorpus(state, options);
  state.SetLabel(state.range(0) == 1 ? "snowflake, database and schema" : "no options");
}
BENCHMARK(BM_ReferencesCorpusQualified)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same without options in each form of the passes: the WebAssembly
// build runs the portable one.
void BM_ReferencesCorpusQualifiedForm(benchmark::State& state) { QualifyCorpus(state, {}); }

// The tokenizer alone over the corpus: the share of the time above that
// reading tokens takes, whatever the scanner makes of them.
void BM_ReferencesCorpusTokens(benchmark::State& state) {
  std::vector<sqltables::Diagnostic> diagnostics;
  std::int64_t tokens = 0;
  for (auto _ : state) {
    for (const std::string& s : Corpus()) {
      diagnostics.clear();
      sqltables::refs::Lexer lexer(s, diagnostics);
      for (;;) {
        const sqltables::refs::Token t = lexer.Next();
        benchmark::DoNotOptimize(t);
        ++tokens;
        if (t.type == sqltables::refs::TokenType::kEnd) break;
      }
    }
  }
  state.SetBytesProcessed(state.iterations() * CorpusBytes());
  state.counters["tokens"] = benchmark::Counter(
      static_cast<double>(tokens), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReferencesCorpusTokens)->Unit(benchmark::kMicrosecond);

// One short statement, as query logs and the database functions hand them
// over one at a time: the cost that does not grow with the text.
void BM_ReferencesShortStatement(benchmark::State& state) {
  const std::string statement =
      "select o.id, c.name from orders o join customers c on c.id = "
      "o.customer_id where o.total > 100";
  sqltables::ScriptReferences refs;
  for (auto _ : state) {
    sqltables::FindReferences(statement, refs);
    benchmark::DoNotOptimize(refs.references.data());
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(statement.size()));
}
BENCHMARK(BM_ReferencesShortStatement);

// A script of `size` bytes: the corpus, statement after statement.
std::string Script(std::size_t size) {
  std::string script;
  script.reserve(size + (1 << 16));
  while (script.size() < size) {
    for (const std::string& s : Corpus()) {
      script += s;
      script += ";\n";
      if (script.size() >= size) break;
    }
  }
  return script;
}

// Evicts the script from the caches before each pass, so that a small
// script is read from memory as a large one is.
void BM_ReferencesScript(benchmark::State& state) {
  const std::string script = Script(static_cast<std::size_t>(state.range(0)));
  std::vector<char> evict(64 << 20);
  sqltables::ScriptReferences refs;
  for (auto _ : state) {
    state.PauseTiming();
    for (std::size_t i = 0; i < evict.size(); i += 64) evict[i] += 1;
    benchmark::ClobberMemory();
    state.ResumeTiming();
    sqltables::FindReferences(script, refs);
    benchmark::DoNotOptimize(refs.references.data());
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(script.size()));
  state.counters["references"] = static_cast<double>(refs.references.size());
}
BENCHMARK(BM_ReferencesScript)
    ->Arg(64 << 10)
    ->Arg(64 << 20)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  sqltables::bench::RegisterInEveryForm("BM_ReferencesCorpusQualifiedForm",
                                        BM_ReferencesCorpusQualifiedForm,
                                        benchmark::kMicrosecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
