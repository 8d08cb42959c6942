// Speed of GetTables on the sample statement, a corpus of real statements
// and generated statements of several shapes and sizes. The sample and the
// corpus run in every form of the passes (pass_forms.h), side by side, each
// named by its form ("BM_Sample/avx2"); the rest run in the fastest form the
// processor has, which their labels name.
#include <benchmark/benchmark.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <string>
#include <vector>

#include "corpus.h"
#include "forms.h"
#include "blocks/pass_forms.h"
#include "get_tables/statement_normaliser.h"
#include "uGetTables.h"

namespace {

const std::string kSample =
    "select \r\n  a,b,c, \r\n  (select a from t) as S ,\r\n"
    "  d, 'froim string select'\r\nfrom \r\n  \"T1.alfa\",\r\n  t2.beta A, \r\n"
    "  (select * from R as E  Left join KK on (E.a=KK.y)  where a>5)  T3,\r\n"
    "  (select a from P) as F ) as T4  left join T5  on (T4.a=T5.b), \r\n"
    "  T6 as B  (left join T7 C on C.x=B.y),\r\n"
    "  T8 D  join T9 as Z on D.x=Z.y,\r\n"
    "  T10*, 'c:\\db\\a.dbf' as T11\r\nwhere ...\r\norder by xyz\r\n";

// The corpus, read with CR LF line ends as the window holds text.
const std::vector<std::string>& Corpus() {
  static const std::vector<std::string> statements = [] {
    std::vector<std::string> texts;
    for (auto& statement : sqltables::corpus::Read(SQLTABLES_CORPUS_DIR)) {
      texts.push_back(std::move(statement.crlf));
    }
    return texts;
  }();
  return statements;
}

// Times GetTables on one statement.
void RunOn(benchmark::State& state, const std::string& statement) {
  std::string result;
  for (auto _ : state) {
    sqltables::GetTables(statement, 0, result);
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(statement.size()));
}

std::string Repeat(std::string_view piece, std::size_t size) {
  std::string text;
  text.reserve(size + piece.size());
  while (text.size() < size) text += piece;
  return text;
}

// Statements of `size` bytes in the shapes that stress each phase.
std::string Shape(int shape, std::size_t size) {
  switch (shape) {
    case 0:  // a long FROM list of names, commas and joins
      return "select * from " +
             Repeat("t1 a, s.t2 b join t3 on a.x = b.y left join t4, ", size);
    case 1:  // a long select list with blank runs, quotes and parentheses
      return "select " +
             Repeat("f(a,   b),  'x ( y',  \"q  r\" ,   (c + d) ,   ", size) +
             " from t";
    case 2:  // many nested selects in the FROM
      return "select * from " +
             Repeat("(select a from (select b from t1, t2) x) y, ", size);
    case 3:  // blanks only
      return std::string(size, ' ');
    default:  // one unclosed quote
      return "select 'x" + Repeat("abc def ", size);
  }
}

const char* const kShapeNames[] = {"from_list", "select_list", "nested",
                                   "blanks", "open_quote"};

// The costliest statement within the FROM limit: nested selects as deep as
// they go, and then as many side by side as fit.
std::string WorstCase(bool side_by_side) {
  std::string statement = "select * from ";
  if (side_by_side) {
    return statement + Repeat("(select a from t),", 30000);
  }
  std::string nested = "t";
  while (nested.size() + 30 < 30000) nested = "(select * from " + nested + ")";
  return statement + nested;
}

// The label of a benchmark that runs in the fastest form.
std::string InBestForm(std::string_view label) {
  return std::string(label) + " " +
         std::string(sqltables::PassFormName(sqltables::BestPassForm()));
}

void BM_Sample(benchmark::State& state) { RunOn(state, kSample); }

void BM_Corpus(benchmark::State& state) {
  const std::vector<std::string>& corpus = Corpus();
  std::size_t bytes = 0;
  for (const std::string& s : corpus) bytes += s.size();
  std::string result;
  for (auto _ : state) {
    for (const std::string& statement : corpus) {
      sqltables::GetTables(statement, 0, result);
      benchmark::DoNotOptimize(result);
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
  state.SetItemsProcessed(state.iterations() *
                          static_cast<int64_t>(corpus.size()));
}

// The first pass alone, over the corpus.
void BM_NormaliseCorpus(benchmark::State& state) {
  const std::vector<std::string>& corpus = Corpus();
  std::size_t bytes = 0;
  for (const std::string& s : corpus) bytes += s.size();
  sqltables::NormalisedStatement n;
  for (auto _ : state) {
    for (const std::string& statement : corpus) {
      sqltables::NormaliseStatement(statement, n);
      benchmark::DoNotOptimize(n);
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

void BM_Shape(benchmark::State& state) {
  const int shape = static_cast<int>(state.range(0));
  const std::string statement =
      Shape(shape, static_cast<std::size_t>(state.range(1)));
  state.SetLabel(InBestForm(kShapeNames[shape]));
  RunOn(state, statement);
}
BENCHMARK(BM_Shape)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {1 << 10, 64 << 10, 1 << 20, 64 << 20}})
    ->Unit(benchmark::kMicrosecond);

// Evicts `text` from every cache, so that the next call reads it from
// memory, as a statement met for the first time is.
void Evict(const std::string& text) {
#if defined(__SSE2__)
  for (std::size_t i = 0; i < text.size(); i += 64) _mm_clflush(text.data() + i);
  _mm_mfence();
#else
  (void)text;
#endif
}

// BM_Shape with the statement read from memory on every call: the time per
// byte of a 64 KB statement is then not that of one kept in the cache by
// the calls before, which a 64 MB statement cannot be.
void BM_ShapeFromMemory(benchmark::State& state) {
  const int shape = static_cast<int>(state.range(0));
  const std::string statement =
      Shape(shape, static_cast<std::size_t>(state.range(1)));
  state.SetLabel(InBestForm(kShapeNames[shape]));
  std::string result;
  for (auto _ : state) {
    state.PauseTiming();
    Evict(statement);
    state.ResumeTiming();
    sqltables::GetTables(statement, 0, result);
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(statement.size()));
}
BENCHMARK(BM_ShapeFromMemory)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {64 << 10, 64 << 20}})
    ->Unit(benchmark::kMicrosecond);

void BM_WorstCase(benchmark::State& state) {
  const std::string statement = WorstCase(state.range(0) != 0);
  state.SetLabel(InBestForm(state.range(0) ? "side_by_side" : "deepest"));
  RunOn(state, statement);
}
BENCHMARK(BM_WorstCase)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  using sqltables::bench::RegisterInEveryForm;
  RegisterInEveryForm("BM_Sample", BM_Sample, benchmark::kNanosecond);
  RegisterInEveryForm("BM_Corpus", BM_Corpus, benchmark::kMicrosecond);
  RegisterInEveryForm("BM_NormaliseCorpus", BM_NormaliseCorpus,
                      benchmark::kMicrosecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
