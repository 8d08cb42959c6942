// Hostile input for the engine: the deepest nesting the FROM limit allows,
// on a thread with a small stack, and every byte value in every position.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>

#include <cstring>
#include <string>

#include "get_tables_reference.h"
#include "uGetTables.h"

namespace sqltables {
namespace {

// Nested selects as deep as 30000 bytes of FROM clause hold them: each
// level takes 14 bytes once normalised, "( select from ".
std::string DeepestStatement() {
  std::string statement = "select * from ";
  while (statement.size() < 31000) statement += "(select from ";
  return statement + "t";
}

// The smallest stack a host may give its threads (musl's default is
// 128 KB); the nesting lives on the heap, so instrumented frames fit too.
constexpr std::size_t kStackSize = 128 << 10;
constexpr unsigned char kPaint = 0xA5;

struct DeepRun {
  std::string statement;
  std::string result;
};

void* RunDeep(void* arg) {
  auto* run = static_cast<DeepRun*>(arg);
  GetTables(run->statement, 0, run->result);
  return nullptr;
}

TEST(Robustness, DeepestNestingRunsOnASmallStack) {
  void* stack = mmap(nullptr, kStackSize, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(stack, MAP_FAILED);
  std::memset(stack, kPaint, kStackSize);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstack(&attr, stack, kStackSize);
  DeepRun run{DeepestStatement(), "stale"};
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attr, RunDeep, &run), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);

  // The innermost select has no FROM, so every level lists nothing.
  EXPECT_EQ(run.result, "");
  std::size_t untouched = 0;
  const auto* bytes = static_cast<const unsigned char*>(stack);
  while (untouched < kStackSize && bytes[untouched] == kPaint) ++untouched;
  RecordProperty("stack_used_bytes", std::to_string(kStackSize - untouched));
  std::printf("deepest nesting used %zu bytes of stack\n", kStackSize - untouched);
  munmap(stack, kStackSize);
}

TEST(Robustness, DeepNestingAgreesWithTheReference) {
  std::string statement = "select * from ";
  for (int i = 0; i < 300; ++i) statement += "(select * from x" + std::to_string(i) + ", ";
  statement += "t";
  for (int i = 0; i < 300; ++i) statement += ") a" + std::to_string(i);
  std::string fast;
  std::string expected;
  GetTables(statement, 0, fast);
  reference::GetTables(statement, 0, expected);
  EXPECT_EQ(fast, expected);
  EXPECT_NE(fast.find("//{x0 {x1 "), std::string::npos) << fast.substr(0, 200);
}

TEST(Robustness, EveryByteInEveryPosition) {
  const std::string base =
      "select a from (select b from 'x y' t1, t2 join u on 1) z, \"q r\" s where c";
  for (int value = 0; value < 256; ++value) {
    for (std::size_t at = 0; at <= base.size(); ++at) {
      std::string statement = base;
      statement.insert(at, 1, static_cast<char>(value));
      std::string fast;
      std::string expected;
      GetTables(statement, 0, fast);
      reference::GetTables(statement, 0, expected);
      ASSERT_EQ(fast, expected) << "byte " << value << " at " << at;
      ASSERT_EQ(fast.find('\xFF'), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace sqltables
