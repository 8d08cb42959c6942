// The fast engine against the reference, byte for byte, on generated
// statements and on the corpus of real ones.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "corpus.h"
#include "get_tables_reference.h"
#include "item_splitter.h"
#include "statement_normaliser.h"
#include "wide_support.h"
#include "uGetTables.h"

namespace sqltables {
namespace {

// Pieces that every phase reacts to, in the letter cases and spacings that
// make its edge cases.
const std::vector<std::string> kPieces = {
    " ", " ", " ", "  ", "   ", "select", "SELECT", "from", "From", "(", "(",
    ")", ")", ",", " ,", ", ", "'", "\"", "as", "AS", "join", "JOIN", "Join",
    "where", "group", "having", "union", "order", "into", "on", "inner",
    "left", "right", "outer", "natural", "{", "}", "*", "\r\n", "\r\n",
    "\r", "\n", "\t", "\xFF", "\x01", std::string(1, '\0'), "t1", "x",
    "a.b", "T", "\xC3\xA4", "//", "=", "$", "( select ", " from ", "select ",
    "( select ", " from ", " from ", "(select a from t)", " t2 x y",
};

std::string Generate(std::mt19937& random, std::size_t pieces) {
  std::string statement;
  if (random() % 5 != 0) statement = random() % 2 ? "select " : " \r\n SELECT ";
  std::uniform_int_distribution<std::size_t> pick(0, kPieces.size() - 1);
  for (std::size_t i = 0; i < pieces; ++i) {
    if (random() % 50 == 0) {
      statement += static_cast<char>(random() % 256);
    } else {
      statement += kPieces[pick(random)];
    }
  }
  return statement;
}

void ExpectAgreement(std::string_view statement, int depth) {
  std::string fast;
  std::string expected;
  GetTables(statement, depth, fast);
  reference::GetTables(statement, depth, expected);
  ASSERT_EQ(fast, expected) << "depth " << depth << ", statement "
                            << ::testing::PrintToString(std::string(statement));
}

TEST(Agreement, GeneratedStatements) {
  std::mt19937 random(20261215);
  for (int i = 0; i < 100'000; ++i) {
    const std::string statement = Generate(random, 1 + random() % 40);
    ExpectAgreement(statement, 0);
    if (i % 10 == 0) ExpectAgreement(statement, static_cast<int>(random() % 3) - 1);
  }
}

// Where the processor has AVX-512 the tests above check the forms for
// 64-byte blocks; these check the portable forms as well.
class PortableAgreement : public ::testing::Test {
 protected:
  void SetUp() override { UseWideBlocks(false); }
  void TearDown() override { UseWideBlocks(true); }
};

TEST_F(PortableAgreement, GeneratedStatementsAndCorpus) {
  std::mt19937 random(20261216);
  for (int i = 0; i < 30'000; ++i) {
    ExpectAgreement(Generate(random, 1 + random() % 40), 0);
  }
  for (int i = 0; i < 100; ++i) {
    ExpectAgreement(Generate(random, 200 + random() % 3000), 0);
  }
  for (const corpus::Statement& statement : corpus::Read(SQLTABLES_CORPUS_DIR)) {
    ExpectAgreement(statement.crlf, 0);
  }
}

TEST(Agreement, LongGeneratedStatements) {
  std::mt19937 random(7);
  for (int i = 0; i < 300; ++i) {
    ExpectAgreement(Generate(random, 200 + random() % 3000), 0);
  }
}

TEST(Agreement, Corpus) {
  const auto statements = corpus::Read(SQLTABLES_CORPUS_DIR);
  ASSERT_GE(statements.size(), 190u);
  for (const corpus::Statement& statement : statements) {
    ExpectAgreement(statement.text, 0);
    ExpectAgreement(statement.crlf, 0);
  }
}

// The normalisation has a form for processors with AVX-512 that works on
// blocks of 64 bytes; it must give the text and keywords of the byte-wise
// form, whatever falls on a block's edge.
TEST(Agreement, WideNormaliserMatchesPortable) {
  if (!HasWideBlocks()) GTEST_SKIP() << "this processor has no AVX-512";
  std::mt19937 random(64);
  NormalisedStatement wide;
  NormalisedStatement portable;
  for (int i = 0; i < 20'000; ++i) {
    const std::string statement = Generate(random, 1 + random() % 120);
    NormaliseStatementWide(statement, wide);
    NormaliseStatementPortable(statement, portable);
    ASSERT_EQ(wide.text, portable.text)
        << ::testing::PrintToString(statement);
    ASSERT_EQ(wide.selects, portable.selects)
        << ::testing::PrintToString(statement);
    ASSERT_EQ(wide.froms, portable.froms) << ::testing::PrintToString(statement);
  }
}

// So has the making of the items' text.
TEST(Agreement, WideItemReplacementsMatchPortable) {
  if (!HasWideBlocks()) GTEST_SKIP() << "this processor has no AVX-512";
  std::mt19937 random(65);
  std::string wide;
  std::string portable;
  for (int i = 0; i < 20'000; ++i) {
    const std::string remainder = Generate(random, 1 + random() % 120);
    const std::size_t room = 2 * remainder.size() + kReplacementPadding;
    wide.assign(room, '\0');
    portable.assign(room, '\0');
    wide.resize(static_cast<std::size_t>(
        ReplaceForItemsWide(remainder, wide.data()) - wide.data()));
    portable.resize(static_cast<std::size_t>(
        ReplaceForItemsPortable(remainder, portable.data()) - portable.data()));
    ASSERT_EQ(wide, portable) << ::testing::PrintToString(remainder);
  }
}

}  // namespace
}  // namespace sqltables
