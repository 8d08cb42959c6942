// The fast engine against the reference, byte for byte, on generated
// statements and on the corpus of real ones.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "corpus.h"
#include "get_tables_reference.h"
#include "get_tables/item_splitter.h"
#include "get_tables/normalised_stretch.h"
#include "blocks/pass_forms.h"
#include "get_tables/remainder_marker.h"
#include "get_tables/statement_normaliser.h"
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
    " as ", "\r as ", " AS\r\n",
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

// Each form of the passes (pass_forms.h) on its own, on every processor
// that can run it; the tests above run the fastest form.
class FormAgreement : public ::testing::TestWithParam<PassForm> {
 protected:
  void SetUp() override {
    if (!UsePassForm(GetParam())) {
      GTEST_SKIP() << "this processor lacks "
                   << MissingInstructions(GetParam());
    }
  }
  void TearDown() override { UsePassForm(BestPassForm()); }
};

INSTANTIATE_TEST_SUITE_P(
    Forms, FormAgreement, ::testing::ValuesIn(kPassForms),
    [](const auto& info) { return std::string(PassFormName(info.param)); });

TEST_P(FormAgreement, GeneratedStatementsAndCorpus) {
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

// The passes of a form that works on blocks, called directly, against their
// portable forms: the same bytes, keyword positions and answers, whatever
// falls on a block's edge.
class BlockFormAgreement : public FormAgreement {};

INSTANTIATE_TEST_SUITE_P(
    Forms, BlockFormAgreement,
    ::testing::Values(PassForm::kAvx2, PassForm::kAvx512Bw, PassForm::kAvx512),
    [](const auto& info) { return std::string(PassFormName(info.param)); });

struct FormPasses {
  void (*normalise)(std::string_view, NormalisedStatement&);
  char* (*replace_for_items)(std::string_view, char*);
  bool (*mark_remainder)(std::string_view, char*, char*);
  bool (*has_unstable_bytes)(std::string_view);
};

FormPasses PassesOf(PassForm form) {
  switch (form) {
#if defined(__x86_64__)
    case PassForm::kAvx2:
      return {NormaliseStatementAvx2, ReplaceForItemsAvx2, MarkRemainderAvx2,
              HasUnstableBytesAvx2};
    case PassForm::kAvx512Bw:
      return {NormaliseStatementAvx512Bw, ReplaceForItemsAvx512Bw,
              MarkRemainderAvx512Bw, HasUnstableBytesAvx512Bw};
    case PassForm::kAvx512:
      return {NormaliseStatementAvx512, ReplaceForItemsAvx512,
              MarkRemainderAvx512, HasUnstableBytesAvx512};
#endif
    default:
      return {NormaliseStatementPortable, ReplaceForItemsPortable,
              MarkRemainderPortable, HasUnstableBytesPortable};
  }
}

TEST_P(BlockFormAgreement, NormaliserMatchesPortable) {
  const FormPasses passes = PassesOf(GetParam());
  std::mt19937 random(64);
  NormalisedStatement form;
  NormalisedStatement portable;
  for (int i = 0; i < 20'000; ++i) {
    const std::string statement = Generate(random, 1 + random() % 120);
    passes.normalise(statement, form);
    NormaliseStatementPortable(statement, portable);
    ASSERT_EQ(form.text, portable.text) << ::testing::PrintToString(statement);
    ASSERT_EQ(form.selects, portable.selects)
        << ::testing::PrintToString(statement);
    ASSERT_EQ(form.froms, portable.froms) << ::testing::PrintToString(statement);
  }
}

// A keyword whose last letter is the last byte kept, though bytes up to 32
// and an " as " that goes follow it: only the framing blank ends it.
TEST_P(BlockFormAgreement, KeywordEndedByTheFramingBlank) {
  const FormPasses passes = PassesOf(GetParam());
  const std::string endings[] = {
      std::string("FROM\0 as ", 9),
      "select a from t FROM\r as ",
      "select a from t from\t as \r\n",
      "select a from t from\x01 AS  \t",
      "SELECT * from (select\r\r\n as \r\n",
      "select a from t from 'x' from\n as \r\n",
      "select a from t 'from\n as ",
  };
  NormalisedStatement form;
  NormalisedStatement portable;
  for (const std::string& ending : endings) {
    // Blanks before it move it across the blocks' edges.
    for (std::size_t blanks : {0, 50, 57, 60, 62, 64, 121, 125}) {
      const std::string statement = std::string(blanks, ' ') + ending;
      passes.normalise(statement, form);
      NormaliseStatementPortable(statement, portable);
      const std::string shown = ::testing::PrintToString(statement);
      ASSERT_EQ(form.text, portable.text) << shown;
      ASSERT_EQ(form.selects, portable.selects) << shown;
      ASSERT_EQ(form.froms, portable.froms) << shown;
      ExpectAgreement(statement, 0);
    }
  }
}

TEST_P(BlockFormAgreement, ItemReplacementsMatchPortable) {
  const FormPasses passes = PassesOf(GetParam());
  std::mt19937 random(65);
  std::string form;
  std::string portable;
  for (int i = 0; i < 20'000; ++i) {
    const std::string remainder = Generate(random, 1 + random() % 120);
    const std::size_t room = 2 * remainder.size() + kReplacementPadding;
    form.assign(room, '\0');
    portable.assign(room, '\0');
    form.resize(static_cast<std::size_t>(
        passes.replace_for_items(remainder, form.data()) - form.data()));
    portable.resize(static_cast<std::size_t>(
        ReplaceForItemsPortable(remainder, portable.data()) - portable.data()));
    ASSERT_EQ(form, portable) << ::testing::PrintToString(remainder);
  }
}

// Marking writes the remainder's bytes and nothing around them (the
// portable form leaves the guards at both ends untouched).
TEST_P(BlockFormAgreement, RemainderMarkingMatchesPortable) {
  const FormPasses passes = PassesOf(GetParam());
  std::mt19937 random(66);
  for (int i = 0; i < 20'000; ++i) {
    const std::string remainder = Generate(random, 1 + random() % 120);
    const std::string guarded(remainder.size() + 2, '#');
    std::string out[2] = {guarded, guarded};
    std::string low[2] = {guarded, guarded};
    const bool parens = passes.mark_remainder(remainder, out[0].data() + 1,
                                              low[0].data() + 1);
    const bool expected = MarkRemainderPortable(
        remainder, out[1].data() + 1, low[1].data() + 1);
    ASSERT_EQ(parens, expected) << ::testing::PrintToString(remainder);
    ASSERT_EQ(out[0], out[1]) << ::testing::PrintToString(remainder);
    ASSERT_EQ(low[0], low[1]) << ::testing::PrintToString(remainder);
  }
}

// Every stretch of generated text, wherever its bytes fall on a block's
// edge, normalised or not.
TEST_P(BlockFormAgreement, UnstableBytesMatchPortable) {
  const FormPasses passes = PassesOf(GetParam());
  std::mt19937 random(68);
  NormalisedStatement normalised;
  for (int i = 0; i < 3'000; ++i) {
    const std::string statement = Generate(random, 1 + random() % 80);
    NormaliseStatementPortable(statement, normalised);
    for (const std::string_view text : {std::string_view(statement),
                                        normalised.text}) {
      const std::size_t from = random() % (text.size() + 1);
      const std::string_view stretch = text.substr(from);
      ASSERT_EQ(passes.has_unstable_bytes(stretch),
                HasUnstableBytesPortable(stretch))
          << ::testing::PrintToString(std::string(stretch));
    }
  }
}

// A stretch of a normalised statement, its quoted blanks marked, taken as it
// is only where normalising it again gives the same text and keywords: the
// stretches from each " select " to many ends, as nested selects are cut.
TEST(NormalisedStretch, TakenOnlyWhereNormalisingGivesItBack) {
  std::mt19937 random(67);
  NormalisedStatement whole;
  NormalisedStatement taken;
  NormalisedStatement again;
  std::size_t stable = 0;
  for (int i = 0; i < 4'000; ++i) {
    const std::string statement = Generate(random, 1 + random() % 60);
    NormaliseStatementPortable(statement, whole);
    std::string marked(whole.text.size(), '\0');
    std::string low(whole.text.size(), '\0');
    MarkRemainderPortable(whole.text, marked.data(), low.data());
    for (const TextPos select : whole.selects) {
      const auto offset = static_cast<std::size_t>(select - 1);
      for (std::size_t end = offset + 2; end <= marked.size(); ++end) {
        const std::string_view text =
            std::string_view(marked).substr(offset, end - offset);
        if (!NormaliseStableStretch(text, whole, offset, taken)) continue;
        ++stable;
        NormaliseStatementPortable(text, again);
        ASSERT_EQ(taken.text, again.text) << ::testing::PrintToString(text);
        ASSERT_EQ(taken.selects, again.selects)
            << ::testing::PrintToString(text);
        ASSERT_EQ(taken.froms, again.froms) << ::testing::PrintToString(text);
      }
    }
  }
  EXPECT_GT(stable, 1'000u);  // the stretches do not all fall back
}

}  // namespace
}  // namespace sqltables
