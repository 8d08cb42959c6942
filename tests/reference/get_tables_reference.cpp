// The extraction, phase by phase, on the operations of text.h.
#include "get_tables_reference.h"

namespace sqltables::reference {

namespace {

// The longest FROM remainder that is looked at.
constexpr TextPos kMaxRemainder = 30000;
// The longest alias that SplitAlias keeps.
constexpr TextPos kMaxAlias = 255;
// Stands for a blank inside quoted text from the FROM remainder on.
constexpr char kQuotedBlank = '\xFF';

// Quote state while a text is walked: either quote opens a stretch that only
// the same quote closes.
struct QuoteState {
  bool in_single = false;
  bool in_double = false;

  // Returns true when `c` is a quote that flipped a flag.
  bool Flip(char c) {
    if (c == '\'' && !in_double) {
      in_single = !in_single;
      return true;
    }
    if (c == '"' && !in_single) {
      in_double = !in_double;
      return true;
    }
    return false;
  }
  bool Quoted() const { return in_single || in_double; }
};

std::string Normalise(std::string copy, bool keeps_case) {
  copy = ReplaceAll(copy, kCrLf, " ");
  copy = ReplaceAll(copy, "(", " ( ");
  copy = ReplaceAll(copy, " ,", ",");
  // The search copy is lower-case already; the output copy drops the word
  // "as" in any case at the same places.
  copy = keeps_case ? ReplaceAllNoCase(copy, " as ", " ")
                    : ReplaceAll(copy, " as ", " ");
  const std::string trimmed = TrimBlanks(copy);
  std::string padded;
  padded.reserve(trimmed.size() + 2);
  padded.append(1, ' ').append(trimmed).append(1, ' ');
  return padded;
}

void MaskQuotedText(std::string& search) {
  QuoteState quotes;
  for (char& c : search) {
    if (!quotes.Flip(c) && quotes.Quoted()) c = '$';
  }
}

// Deletes one blank of each pair until no two blanks follow each other in
// the search copy, in one pass: of each run of blanks, one stays. A blank of
// the search copy is never masked, so the output copy holds a blank at the
// same place, and which blank of a run stays makes no difference.
void CollapseBlankRuns(WorkingCopies& copies) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < copies.search.size(); ++i) {
    if (copies.search[i] == ' ' && kept > 0 &&
        copies.search[kept - 1] == ' ') {
      continue;
    }
    copies.search[kept] = copies.search[i];
    copies.output[kept] = copies.output[i];
    ++kept;
  }
  copies.search.resize(kept);
  copies.output.resize(kept);
}

// Every position of `keyword` in `search`, each search starting two bytes
// behind the previous find so that a shared blank still counts, beginning
// with `first`.
std::vector<TextPos> KeywordPositions(std::string_view keyword,
                                      std::string_view search, TextPos first) {
  std::vector<TextPos> positions;
  for (TextPos p = first; p > 0; p = FindFrom(keyword, search, p + 2)) {
    positions.push_back(p);
  }
  return positions;
}

void MarkQuotedBlanks(WorkingCopies& copies) {
  QuoteState quotes;
  for (std::size_t i = 0; i < copies.output.size(); ++i) {
    const char c = copies.output[i];
    if (!quotes.Flip(c) && c == ' ' && quotes.Quoted()) {
      copies.output[i] = kQuotedBlank;
      copies.search[i] = kQuotedBlank;
    }
  }
}

// Depth + 1, wrapping at the end of the range as 32-bit arithmetic does.
int NextDepth(int Depth) {
  return static_cast<int>(static_cast<unsigned>(Depth) + 1u);
}

void CutBoth(WorkingCopies& copies, TextPos count) {
  copies.search = CopyRange(copies.search, 1, count);
  copies.output = CopyRange(copies.output, 1, count);
}

// Position of the ")" that closes the "(" at `open`, or length + 1.
TextPos MatchingParenthesis(std::string_view search, TextPos open) {
  int level = 1;
  for (TextPos e = open + 1; e <= static_cast<TextPos>(search.size()); ++e) {
    const char c = search[e - 1];
    if (c == '(') ++level;
    if (c == ')' && --level == 0) return e;
  }
  return static_cast<TextPos>(search.size()) + 1;
}

// True when a clause keyword stands before `p`; the copies are then cut at
// the first such keyword in table order.
bool CutAtKeywordBefore(WorkingCopies& copies, TextPos p) {
  for (std::string_view keyword : ClauseKeywords) {
    const TextPos q = FindText(keyword, copies.search);
    if (q > 0 && q < p) {
      CutBoth(copies, q);
      return true;
    }
  }
  return false;
}

// The nested table list as one piece of text: a single line as it is,
// several lines as a brace group joined by blanks.
std::string NestedPiece(std::string nested_result) {
  nested_result = TrimBlanks(nested_result);
  if (FindText(kCrLf, nested_result) > 0) {
    nested_result = "{" + nested_result + "}";
  }
  return ReplaceAll(nested_result, kCrLf, " ");
}

// Cuts the join condition, or a trailing join word, off one item.
std::string CutJoinCondition(const std::string& line) {
  const std::string candidate = line + " ";
  const std::string lower = LowerAscii(candidate);
  for (std::string_view keyword : JoinKeywords) {
    const TextPos cut = FindText(keyword, lower);
    if (cut > 0) return TrimBlanks(CopyRange(candidate, 1, cut));
  }
  return line;
}

// True when `s` holds at least two blanks.
bool HasTwoBlanks(const std::string& s) {
  const TextPos f = FindText(" ", s);
  return f > 0 && FindFrom(" ", s, f + 1) > 0;
}

// Steps 1 to 12: the FROM remainder, or nullopt when there is none.
std::optional<WorkingCopies> LocateRemainder(std::string_view statement,
                                             int Depth) {
  WorkingCopies copies = NormaliseStatement(statement);
  if (FindText(" select ", copies.search) != 1) return std::nullopt;

  const std::optional<TextPos> from =
      FindOwnFrom(KeywordPositions(" select ", copies.search, 1),
                  KeywordPositions(" from ", copies.search,
                                   FindText(" from ", copies.search)));
  if (!from) return std::nullopt;

  copies.search = CopyRange(copies.search, *from + 6, kMaxRemainder);
  copies.output = CopyRange(copies.output, *from + 6, kMaxRemainder);
  MarkQuotedBlanks(copies);
  // Without parentheses there is no nested select to expand, and the early
  // cut spares the later phases the text behind the clause.
  if (FindText("(", copies.search) == 0) CutAtClauseKeyword(copies);
  ExpandNestedSelects(copies, Depth);
  CutAtClauseKeyword(copies);
  return copies;
}

}  // namespace

WorkingCopies NormaliseStatement(std::string_view statement) {
  WorkingCopies copies{Normalise(LowerAscii(statement), false),
                       Normalise(std::string(statement), true)};
  MaskQuotedText(copies.search);
  CollapseBlankRuns(copies);
  return copies;
}

std::optional<TextPos> FindOwnFrom(const std::vector<TextPos>& selects,
                                   const std::vector<TextPos>& froms) {
  const std::size_t m = selects.size();
  const std::size_t n = froms.size();
  if (n == 0) return std::nullopt;
  if (n == 1) return froms[0];
  // A select before the current from opens a level, a from closes one; the
  // walk ends at the from that closes the statement's own level, or at the
  // last from once as many selects as froms are counted. j and k are
  // 1-based; k stays below j, and j never passes n inside the loop.
  int open = 1;
  std::size_t j = 2;
  std::size_t k = 1;
  for (;;) {
    if (j > m || selects[j - 1] < froms[k - 1]) {
      ++open;
      ++j;
      if (j > n) return froms[n - 1];
    } else {
      --open;
      if (open == 0) return froms[k - 1];
      ++k;
    }
  }
}

void CutAtClauseKeyword(WorkingCopies& copies) {
  for (std::string_view keyword : ClauseKeywords) {
    const TextPos p = FindText(keyword, copies.search);
    if (p > 0) {
      CutBoth(copies, p);
      return;
    }
  }
}

void ExpandNestedSelects(WorkingCopies& copies, int Depth) {
  for (;;) {
    const TextPos p = FindText("( select ", copies.search);
    if (p == 0 || CutAtKeywordBefore(copies, p)) return;
    const TextPos e = MatchingParenthesis(copies.search, p);
    const std::string nested = CopyRange(copies.output, p + 1, e - p - 1);
    DeleteRange(copies.search, p, e - p + 1);
    DeleteRange(copies.output, p, e - p + 1);

    std::string nested_result;
    GetTables(nested, NextDepth(Depth), nested_result);
    const std::string piece = NestedPiece(std::move(nested_result));
    InsertText(piece, copies.search, p);
    InsertText(piece, copies.output, p);
  }
}

void ShapeTableList(const WorkingCopies& copies, int Depth,
                    std::string& result) {
  LineList lines;
  std::string items = copies.output;
  for (const Replacement& r : SplitReplacements) {
    items = ReplaceAllNoCase(items, r.pattern, r.replacement);
  }
  lines.AssignText(items);
  for (std::size_t i = 0; i < lines.LineCount(); ++i) {
    lines.ReplaceLine(i, CutJoinCondition(lines.LineAt(i)));
  }
  for (std::size_t i = lines.LineCount(); i-- > 0;) {
    std::string item = TrimBlanks(lines.LineAt(i));
    if (item.empty()) {
      lines.RemoveLine(i);
    } else {
      lines.ReplaceLine(i, std::move(item));
    }
  }
  if (Depth == 0) AddAliasLines(lines);
  result = lines.JoinedText();
}

std::string SplitAlias(const std::string& s, TextPos b, LineList& lines) {
  const std::string aliased = TrimBlanks(CopyRange(s, 1, b));
  std::string alias = TrimBlanks(CopyRange(s, b + 1, kMaxAlias));
  lines.AppendLine("//" + aliased + "=" + alias);
  return alias;
}

void AddAliasLines(LineList& lines) {
  // Alias lines appended by the loop are not visited.
  const std::size_t n = lines.LineCount();
  for (std::size_t k = 0; k < n; ++k) {
    std::string s = TrimBlanks(lines.LineAt(k));
    if (!s.empty() && s[0] == '{') {
      s = SplitAlias(s, FindLastChar('}', s), lines);
    }
    s = TrimBlanks(ReplaceAll(s, "  ", " "));
    if (HasTwoBlanks(s)) s = SplitAlias(s, FindLastChar(' ', s), lines);
    lines.ReplaceLine(k, std::move(s));
  }
  lines.AssignText(
      ReplaceAll(lines.JoinedText(), std::string_view(&kQuotedBlank, 1), " "));
}

std::optional<std::string> FromRemainder(std::string_view statement,
                                         int Depth) {
  std::optional<WorkingCopies> copies = LocateRemainder(statement, Depth);
  if (!copies) return std::nullopt;
  return copies->output;
}

void GetTables(std::string_view statement, int Depth, std::string& result) {
  result.clear();
  std::optional<WorkingCopies> copies = LocateRemainder(statement, Depth);
  if (copies) ShapeTableList(*copies, Depth, result);
}

std::string GetTables(std::string_view statement) {
  std::string result;
  GetTables(statement, 0, result);
  return result;
}

}  // namespace sqltables::reference
