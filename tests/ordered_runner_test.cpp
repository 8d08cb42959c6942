// The ordered runner: outputs in record order whatever the threads, memory
// bounded, and a failing record affecting only itself.
#include "ordered_runner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace sqltables::cli {
namespace {

// Records of assorted sizes: empty ones, and one larger than a batch.
std::vector<std::string> MakeRecords(int count) {
  std::mt19937 random(12);
  std::vector<std::string> records;
  for (int i = 0; i < count; ++i) {
    const std::size_t size = i == count / 2 ? (1 << 20) : random() % 300;
    records.push_back(std::string(size, static_cast<char>('a' + i % 26)));
  }
  return records;
}

// Each record's output: its size, first byte, source and index, on a line.
void Describe(const OrderedRunner::Record& record, std::string& out) {
  out += std::to_string(record.bytes.size());
  out += record.bytes.empty() ? '-' : record.bytes[0];
  out.append(" ").append(record.source).append(" ");
  out.append(std::to_string(record.index)).append("\n");
}

// Runs `records` through a runner of `threads` threads, with an action
// after every 1000th record; returns all that was written, in order.
std::string RunAll(unsigned threads, const std::vector<std::string>& records,
                   OrderedRunner::Convert convert) {
  std::string written;
  OrderedRunner runner(
      threads, std::move(convert),
      [&written](std::string_view bytes) { written += bytes; },
      [&written](std::uint64_t record, const char* what) {
        written.append("failed ").append(std::to_string(record));
        written.append(": ").append(what).append("\n");
      });
  std::string record;
  for (std::size_t i = 0; i < records.size(); ++i) {
    record = records[i];
    runner.Add(record, i % 2 ? "odd" : "even", static_cast<long>(i));
    if (i % 1000 == 999) {
      runner.AddInOrder([&written, i] {
        written.append("after ").append(std::to_string(i + 1)).append("\n");
      });
    }
  }
  runner.Finish();
  return written;
}

TEST(OrderedRunner, WritesInRecordOrderWhateverTheThreads) {
  const std::vector<std::string> records = MakeRecords(20'000);
  const std::string expected = RunAll(1, records, Describe);
  EXPECT_NE(expected.find("after 20000\n"), std::string::npos);
  for (unsigned threads : {2u, 3u, 8u}) {
    EXPECT_EQ(RunAll(threads, records, Describe), expected)
        << threads << " threads";
  }
}

// Runs of NUL-ended records, between single ones: split at each NUL (the
// last record of a run may lack one), indexed from where the run says.
TEST(OrderedRunner, SplitsRunsOfRecords) {
  const auto run_all = [](unsigned threads) {
    std::string written;
    OrderedRunner runner(
        threads, Describe,
        [&written](std::string_view bytes) { written += bytes; },
        [](std::uint64_t, const char*) {});
    std::string record = "single";
    runner.Add(record, "one", -1);
    std::string run("ab\0\0cde\0", 8);
    EXPECT_EQ(runner.AddRun(run, "run", 0), 3);
    run = std::string("f\0gh", 4);
    EXPECT_EQ(runner.AddRun(run, "run", 3), 2);
    run.clear();
    EXPECT_EQ(runner.AddRun(run, "run", 5), 0);
    runner.Finish();
    return written;
  };
  const std::string expected =
      "6s one -1\n2a run 0\n0- run 1\n3c run 2\n1f run 3\n2g run 4\n";
  EXPECT_EQ(run_all(1), expected);
  EXPECT_EQ(run_all(3), expected);
}

TEST(OrderedRunner, AFailingRecordAffectsOnlyItself) {
  std::vector<std::string> records = MakeRecords(3000);
  records[0] = records[1234] = records[2999] = "bad";
  const auto convert = [](const OrderedRunner::Record& record,
                          std::string& out) {
    out += "partial ";  // dropped when the record fails
    if (record.bytes == "bad") throw std::runtime_error("no good");
    out.resize(out.size() - 8);
    Describe(record, out);
  };
  const std::string expected = RunAll(1, records, convert);
  EXPECT_EQ(expected.rfind("failed 1: no good\n", 0), 0u);
  EXPECT_NE(expected.find("\nfailed 1235: no good\n"), std::string::npos);
  EXPECT_EQ(expected.find("partial"), std::string::npos);
  for (unsigned threads : {2u, 4u}) {
    EXPECT_EQ(RunAll(threads, records, convert), expected)
        << threads << " threads";
  }
}

// However slow the conversion, records handed in but not yet written stay
// within the window: no queue grows with the input.
TEST(OrderedRunner, RecordsInFlightStayBounded) {
  constexpr unsigned kThreads = 3;
  std::atomic<std::uint64_t> added{0};
  std::atomic<std::uint64_t> written{0};
  std::atomic<std::uint64_t> most_in_flight{0};
  OrderedRunner runner(
      kThreads,
      [&](const OrderedRunner::Record&, std::string& out) {
        const std::uint64_t in_flight = added - written;
        std::uint64_t most = most_in_flight;
        while (in_flight > most &&
               !most_in_flight.compare_exchange_weak(most, in_flight)) {
        }
        volatile int spin = 0;
        for (int i = 0; i < 300; ++i) spin = spin + i;
        out += '\n';
      },
      [&](std::string_view bytes) { written += bytes.size(); },
      [](std::uint64_t, const char*) {});
  for (int i = 0; i < 50'000; ++i) {
    ++added;
    std::string record(1, 'x');
    runner.Add(record);
  }
  runner.Finish();
  EXPECT_EQ(written, 50'000u);
  // The window: four batches of at most 256 records per thread, and the
  // batch being filled.
  EXPECT_LE(most_in_flight, (kThreads * 4 + 1) * 256u);
}

TEST(OrderedRunner, CountsProcessors) { EXPECT_GE(ProcessorCount(), 1u); }

}  // namespace
}  // namespace sqltables::cli
