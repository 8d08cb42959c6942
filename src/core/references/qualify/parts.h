// The parts of a name as a dialect reads them: quotes removed, and for
// each part whether it was quoted, a template, or ends in an @link.
#ifndef SQLTABLES_CORE_REFERENCES_QUALIFY_PARTS_H
#define SQLTABLES_CORE_REFERENCES_QUALIFY_PARTS_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "references/lexer/lexer.h"
#include "references/qualify/dialects.h"
#include "references/references.h"

namespace sqltables::qualify {

// A part, its bytes in the caller's text.
struct Part {
  static constexpr std::size_t kNoLink = ~std::size_t{0};
  std::size_t offset = 0;
  std::size_t length = 0;
  bool quoted = false;    // its case is that of a quoted part
  bool literal = false;   // a string or a template: never folded
  std::size_t link = kNoLink;  // where its @link begins, from `offset`
};

// The parts of a reference's name one at a time: its dotted parts, a
// string's content as one part, or the name that IDENTIFIER's string
// holds. A name of any length is split holding one part at a time.
class PartSplitter {
 public:
  PartSplitter(const Reference& ref, bool split_quoted_dots);
  PartSplitter(const PartSplitter&) = delete;
  PartSplitter& operator=(const PartSplitter&) = delete;

  // Appends the next part's bytes to `text` and describes them in `part`;
  // false after the last.
  bool Next(std::string& text, Part& part);

 private:
  // A name written as a table name is (words and quoted identifiers
  // joined by dots): split at its dots when plain, else lexed.
  void StartName(std::string_view name);
  bool NextPlain(std::string& text, Part& part);
  bool NextLexed(std::string& text, Part& part);
  // BigQuery's `a.b.c`: one quoted identifier, three parts, taken from
  // `quoted_` one by one.
  bool NextPiece(std::string& text, Part& part);

  enum class Mode { kOne, kPlain, kLexed, kDone };
  const Reference& ref_;
  bool split_quoted_dots_;
  Mode mode_ = Mode::kDone;
  std::string content_;  // IDENTIFIER's name, out of its string
  std::string_view name_;
  std::size_t pos_ = 0;  // kPlain: where the next part begins
  std::vector<Diagnostic> ignored_;
  std::optional<refs::Lexer> lexer_;
  // A lexed part read apart, where quoted parts split at their dots, and
  // split when it is quoted and holds one.
  std::string quoted_;
  Part quoted_part_;
  std::size_t piece_ = std::string::npos;  // where its next piece begins
};

// Appends the parts of a reference's name to `text` and `parts`.
void SplitReference(const Reference& ref, bool split_quoted_dots,
                    std::string& text, std::vector<Part>& parts);

// At least the number of parts the reference's name has: its dots and one.
std::size_t MostParts(const Reference& ref);

// A string literal's content, its prefix and quotes removed.
void AppendStringContent(std::string_view literal, std::string& out);

// Folds the part's bytes in `text` to `rule`; its @link, when `link_rule`
// is not kWritten, to `link_rule`.
void FoldPart(const Part& part, Case rule, Case link_rule, std::string& text);

// Folds a table name's part as `rules` and `fold` have it, its @link too.
inline void FoldNamePart(const Part& part, const DialectRules& rules, Fold fold,
                         std::string& text) {
  FoldPart(part, CaseOf(rules, fold, part.quoted), LinkCaseOf(rules, fold), text);
}

// ASCII case folding of a run of bytes in place.
void FoldCase(char* bytes, std::size_t size, Case rule);

}  // namespace sqltables::qualify

#endif  // SQLTABLES_CORE_REFERENCES_QUALIFY_PARTS_H
