// The parts of a name as a dialect reads them: quotes removed, and for
// each part whether it was quoted, a template, or ends in an @link.
#ifndef SQLTABLES_CORE_REFERENCES_QUALIFY_PARTS_H
#define SQLTABLES_CORE_REFERENCES_QUALIFY_PARTS_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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

// Appends the parts of `name`, written as a table name is (words and
// quoted identifiers joined by dots), to `text` and `parts`.
void SplitName(std::string_view name, bool split_quoted_dots,
               std::string& text, std::vector<Part>& parts);

// Appends the parts of a reference's name: its dotted parts, a string's
// content as one part, or the name that IDENTIFIER's string holds.
void SplitReference(const Reference& ref, bool split_quoted_dots,
                    std::string& text, std::vector<Part>& parts);

// A string literal's content, its prefix and quotes removed.
void AppendStringContent(std::string_view literal, std::string& out);

// Folds the part's bytes in `text` to `rule`; its @link, when `link_rule`
// is not kWritten, to `link_rule`.
void FoldPart(const Part& part, Case rule, Case link_rule, std::string& text);

// ASCII case folding of a run of bytes in place.
void FoldCase(char* bytes, std::size_t size, Case rule);

}  // namespace sqltables::qualify

#endif  // SQLTABLES_CORE_REFERENCES_QUALIFY_PARTS_H
