// The extraction in a few linear passes: the statement is normalised once,
// the FROM remainder is copied out of it, nested selects are replaced in one
// left-to-right sweep, and the items are split in one streamed pass. A
// nested select is extracted as a level of its own; the levels are kept on
// the heap, not the call stack, so that no nesting can exhaust a thread's
// stack, however small.
#include "uGetTables.h"

#include <array>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <memory>
#include <optional>
#include <vector>

#include "blocks/block_masks.h"
#include "blocks/byte_scan.h"
#include "get_tables/item_splitter.h"
#include "get_tables/keywords.h"
#include "get_tables/normalised_stretch.h"
#include "blocks/pass_forms.h"
#include "get_tables/remainder_marker.h"
#include "get_tables/statement_normaliser.h"

namespace sqltables {

namespace {

// The longest FROM remainder that is looked at.
constexpr std::size_t kMaxRemainder = 30000;
// The longest alias that an alias line keeps.
constexpr std::size_t kMaxAlias = 255;
constexpr std::string_view kNestedSelect = "( select ";
// Bytes before a replaced nested select that are searched again: one less
// than the longest pattern sought ("( select ").
constexpr std::size_t kLookBehind = kNestedSelect.size() - 1;
// Buffers larger than this are released after a call instead of kept.
constexpr std::size_t kKeptCapacity = 1 << 20;
// Nesting levels whose states are kept from one statement to the next.
constexpr std::size_t kKeptLevels = 8;

// Everything one call works on. Calls reuse the state of their nesting
// level, so a steady stream of statements allocates nothing.
struct CallState {
  NormalisedStatement statement;
  // The FROM remainder, lower-cased and masked, and as typed.
  std::string search;
  std::string output;
  ItemList items;
  std::string aliases;
  std::string scratch;
  std::string nested_result;
  std::string piece;
  // The level's place in the extraction: its depth, where its table list
  // goes, and the level whose nested select it is (null for the outermost).
  int depth = 0;
  std::string* result = nullptr;
  CallState* parent = nullptr;
  // The sweep over the nested selects (NextNestedSelect): the done part
  // [0, w) and the unread part [r, end) of the copies; from `own` on they
  // hold the remainder's bytes as taken, `grown` bytes further on; `end` is
  // where the nested select being extracted ends.
  std::size_t w = 0, r = 0, own = 0, grown = 0, end = 0;
  // Where the FROM remainder begins in the normalised statement.
  std::size_t remainder_begin = 0;

  void ReleaseLargeBuffers() {
    if (statement.capacity > kKeptCapacity) {
      statement.buffer.reset();
      statement.capacity = 0;
      statement.text = {};
    }
    for (std::vector<TextPos>* positions :
         {&statement.froms, &statement.selects}) {
      if (positions->capacity() * sizeof(TextPos) > kKeptCapacity) {
        std::vector<TextPos>().swap(*positions);
      }
    }
  }
};

// The states of the nesting levels of the calls running on this thread.
class StatePool {
 public:
  CallState& Enter() {
    if (depth_ == states_.size())
      states_.push_back(std::make_unique<CallState>());
    return *states_[depth_++];
  }
  void Leave(CallState& state) {
    state.ReleaseLargeBuffers();
    // A deeply nested statement leaves a state for each level; only the
    // few levels that ordinary statements use are kept for the next call.
    if (--depth_ == 0 && states_.size() > kKeptLevels) {
      states_.resize(kKeptLevels);
    }
  }

 private:
  std::vector<std::unique_ptr<CallState>> states_;
  std::size_t depth_ = 0;
};

thread_local StatePool pool;

int NextDepth(int depth) {
  return static_cast<int>(static_cast<unsigned>(depth) + 1u);
}

// The statement's own " from " among every " select " (the first at 1)
// and every " from ": a select before the current from opens a level, a
// from closes one. Once as many selects as froms are counted, or the
// selects are used up, the walk runs to the last from.
std::optional<TextPos> FindOwnFrom(const std::vector<TextPos>& selects,
                                   const std::vector<TextPos>& froms) {
  const std::size_t m = selects.size();
  const std::size_t n = froms.size();
  if (n == 0) return std::nullopt;
  if (n == 1) return froms[0];
  std::size_t open = 1;
  std::size_t j = 1;  // 0-based: the next select
  std::size_t k = 0;  // 0-based: the current from
  for (;;) {
    if (j >= m || selects[j] < froms[k]) {
      ++open;
      if (++j >= n) return froms[n - 1];
    } else {
      if (--open == 0) return froms[k];
      ++k;
    }
  }
}

// Copies the at most 30000 bytes behind the " from " at `from` into both
// copies: masked and lower-cased for searching, and with each quoted blank
// marked in both. True when the remainder holds a "(" outside quotes.
bool TakeRemainder(std::string_view text, TextPos from, CallState& state) {
  const std::size_t begin = static_cast<std::size_t>(from) + 5;
  state.remainder_begin = begin;
  const std::size_t size =
      begin < text.size() ? std::min(kMaxRemainder, text.size() - begin) : 0;
  state.output.resize(size);
  state.search.resize(size);
  return MarkRemainder(text.substr(begin, size), state.output.data(),
                       state.search.data());
}

void CutBoth(CallState& state, std::size_t size) {
  state.search.resize(size);
  state.output.resize(size);
}

// For each byte, the entry of ClauseKeywords whose word it begins in the
// search copy, where the keywords stand in lower case; -1 for none. No two
// words begin with the same letter.
constexpr std::array<std::int8_t, 256> kClauseKeywordOf = [] {
  std::array<std::int8_t, 256> table{};
  table.fill(-1);
  for (std::size_t k = 0; k < ClauseKeywords.size(); ++k) {
    const auto letter = static_cast<unsigned char>(ClauseKeywords[k][1]);
    if (table[letter] != -1) throw "two clause keywords begin alike";
    table[letter] = static_cast<std::int8_t>(k);
  }
  return table;
}();

bool MayStartClauseKeyword(char c) {
  return kClauseKeywordOf[static_cast<unsigned char>(c)] >= 0;
}

// True when `text` holds `word` at `at`; the words are a few bytes long.
bool HoldsAt(std::string_view text, std::size_t at, std::string_view word) {
  if (text.size() - at < word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k) {
    if (text[at + k] != word[k]) return false;
  }
  return true;
}

// Finds the first keyword of ClauseKeywords, in table order, that occurs in
// a text, shown its blanks in order that may begin one. Only the keywords
// before the best so far can still win, and each is found at its first
// occurrence, as the blanks come in order.
class ClauseKeywordFinder {
 public:
  explicit ClauseKeywordFinder(std::string_view text) : text_(text) {}

  // False once nothing can beat what is found. The blank at i stands
  // before a byte that begins a keyword's word.
  bool Visit(std::size_t i) {
    const auto k = static_cast<std::size_t>(
        kClauseKeywordOf[static_cast<unsigned char>(text_[i + 1])]);
    if (k < best_ && HoldsAt(text_, i, ClauseKeywords[k])) {
      best_ = k;
      at_ = i;
    }
    return best_ > 0;
  }

  // Index of the keyword's leading blank, or npos.
  std::size_t At() const { return at_; }

 private:
  std::string_view text_;
  std::size_t best_ = ClauseKeywords.size();
  std::size_t at_ = std::string_view::npos;
};

#if defined(__x86_64__)
// The search by blocks of 64 bytes; `starts` gives the blanks of a block
// that stand before a byte that begins a keyword's word.
std::size_t FirstClauseKeywordInBlocks(
    std::string_view text,
    std::uint64_t (*starts)(std::string_view, std::ptrdiff_t)) {
  ClauseKeywordFinder finder(text);
  const std::ptrdiff_t size = static_cast<std::ptrdiff_t>(text.size());
  for (std::ptrdiff_t s = 0; s < size; s += kBlock) {
    for (Mask m = starts(text, s); m != 0; m &= m - 1) {
      if (!finder.Visit(static_cast<std::size_t>(s + LowestBit(m)))) {
        return finder.At();
      }
    }
  }
  return finder.At();
}
#endif

// Index in `text` of the first occurrence of the first keyword of
// ClauseKeywords, in table order, that occurs in it; npos when none does.
std::size_t FirstClauseKeyword(std::string_view text) {
#if defined(__x86_64__)
  // With AVX2, the search 16 bytes at a time below is as fast: the texts
  // searched are mostly short.
  if (ActivePassForm() >= PassForm::kAvx512Bw)
    return FirstClauseKeywordInBlocks(text, ClauseKeywordStartsAvx512Bw);
#endif
  ClauseKeywordFinder finder(text);
  std::size_t i = 0;
#if defined(__SSE2__)
  // The blanks before a letter that begins a keyword's word, found for 16
  // bytes at once: most blanks stand before other words, and a test for
  // each would often be guessed wrong.
  for (; i + 17 <= text.size(); i += 16) {
    const __m128i v =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    const __m128i next =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i + 1));
    __m128i starts = _mm_setzero_si128();
    for (std::string_view keyword : ClauseKeywords) {
      starts = _mm_or_si128(starts,
                            _mm_cmpeq_epi8(next, _mm_set1_epi8(keyword[1])));
    }
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), starts)));
    for (; mask != 0; mask &= mask - 1) {
      const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask));
      if (!finder.Visit(at)) return finder.At();
    }
  }
#endif
  for (; i + 1 < text.size(); ++i) {
    if (text[i] == ' ' && MayStartClauseKeyword(text[i + 1]) &&
        !finder.Visit(i)) {
      return finder.At();
    }
  }
  return finder.At();
}

// Cuts both copies behind the leading blank of the first clause keyword, in
// table order, that occurs in `search` in [from, limit); true when cut.
bool CutAtClauseKeyword(CallState& state, std::size_t from, std::size_t limit) {
  const std::size_t q = FirstClauseKeyword(
      std::string_view(state.search).substr(from, limit - from));
  if (q == std::string_view::npos) return false;
  CutBoth(state, from + q + 1);
  return true;
}

// Index of the ")" that closes the "(" at `open`, or the size of `search`.
std::size_t MatchingParenthesis(std::string_view search, std::size_t open) {
  int level = 1;
  std::size_t i = open + 1;
#if defined(__SSE2__)
  // The parentheses of 16 bytes at once, each level change read off the
  // masks.
  for (; i + 16 <= search.size(); i += 16) {
    const __m128i v =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(search.data() + i));
    const auto opens = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('('))));
    const auto closes = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(')'))));
    for (unsigned m = opens | closes; m != 0; m &= m - 1) {
      const unsigned bit = m & (0u - m);
      if ((opens & bit) != 0) {
        ++level;
      } else if (--level == 0) {
        return i + static_cast<std::size_t>(__builtin_ctz(m));
      }
    }
  }
#endif
  for (; i < search.size(); ++i) {
    if (search[i] == '(') {
      ++level;
    } else if (search[i] == ')' && --level == 0) {
      return i;
    }
  }
  return search.size();
}

// A nested table list as it replaces its select: one line as it is, several
// lines as a brace group with the lines joined by blanks.
void MakePiece(std::string_view nested_result, std::string& piece) {
  const std::string_view lines = TrimBlanksView(nested_result);
  piece.clear();
  bool group = false;
  // The lines are short: one loop over their bytes beats a search per line.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == '\r' && i + 1 < lines.size() && lines[i + 1] == '\n') {
      piece += ' ';
      group = true;
      ++i;
    } else {
      piece += lines[i];
    }
  }
  if (group) {
    piece.insert(piece.begin(), '{');
    piece += '}';
  }
}

// A nested select's text as a stretch of the normalised statement of the
// level that found it, when it is one.
struct NestedSource {
  const NormalisedStatement* whole = nullptr;
  std::size_t offset = 0;
};

// Puts the piece made of the nested result in place of the bytes [w, e) of
// the copies, whose unread part begins at e; it and the few done bytes
// before it become the front of the unread part. Updates w and r; returns
// how many bytes the copies grew by.
[[gnu::noinline]] std::size_t ReplaceByPiece(CallState& state, std::size_t& w,
                                             std::size_t& r, std::size_t e) {
  std::string& s = state.search;
  std::string& o = state.output;
  MakePiece(state.nested_result, state.piece);
  const std::string& piece = state.piece;
  r = e;
  std::size_t grow = 0;
  if (r - w < piece.size()) {
    // The piece is longer than what it replaces: open the gap.
    grow = piece.size() - (r - w);
    s.insert(r, grow, '\0');
    o.insert(r, grow, '\0');
    r += grow;
  }
  const std::size_t back = std::min(kLookBehind, w);
  const std::size_t head = r - piece.size() - back;
  std::memmove(s.data() + head, s.data() + w - back, back);
  std::memmove(o.data() + head, o.data() + w - back, back);
  std::memcpy(s.data() + head + back, piece.data(), piece.size());
  std::memcpy(o.data() + head + back, piece.data(), piece.size());
  w -= back;
  r = head;
  return grow;
}

// The sweep that replaces each "( select ... )" by its table list. The
// copies hold a done part [0, w), already searched, and an unread part
// [r, end). After a replacement, the piece and the few done bytes before
// it move back to the front of the unread part, so that every pattern the
// piece completes is still found, as a search from the start would find
// it. The sweep stops at each nested select for its table list to be
// extracted (NextNestedSelect), and goes on once it is (ReplaceNestedSelect).

// Moves the unread bytes up to `until` to the done part.
void MoveToDone(CallState& state, std::size_t until) {
  std::string& s = state.search;
  std::string& o = state.output;
  if (state.w != state.r) {
    std::memmove(s.data() + state.w, s.data() + state.r, until - state.r);
    std::memmove(o.data() + state.w, o.data() + state.r, until - state.r);
  }
  state.w += until - state.r;
  state.r = until;
}

// Finds the next nested select of the sweep: true with its text and where
// it stands in the normalised statement; false, the sweep finished, when
// there is none or a clause keyword ends the remainder first.
bool NextNestedSelect(CallState& state, std::string_view& nested,
                      NestedSource& source) {
  std::string& s = state.search;
  const std::size_t p = FindPattern(s, state.r, kNestedSelect);
  if (p == std::string::npos) {
    MoveToDone(state, s.size());
    CutBoth(state, state.w);
    return false;
  }
  if (CutAtClauseKeyword(state, state.r, p)) {
    // The cut kept [0, size) of the unread layout; close the gap.
    MoveToDone(state, s.size());
    CutBoth(state, state.w);
    return false;
  }
  const std::size_t e = MatchingParenthesis(s, p);
  MoveToDone(state, p);
  source = {};
  if (p + 1 >= state.own) {
    source = {&state.statement,
              state.remainder_begin + (p + 1 - state.grown)};
  }
  nested = std::string_view(state.output).substr(p + 1, e - p - 1);
  state.end = std::min(e + 1, s.size());
  return true;
}

// Puts the table list of the nested select found last in its place.
void ReplaceNestedSelect(CallState& state) {
  const std::size_t end = state.end;
  const std::size_t grow = ReplaceByPiece(state, state.w, state.r, end);
  state.grown += grow;
  state.own = std::max(state.own, end) + grow;
}

// Splits `s` after its first `b` bytes into an alias line, appended to
// `aliases`, and returns the alias: at most 255 bytes behind b, trimmed.
std::string_view SplitAlias(std::string_view s, std::size_t b,
                            std::string& aliases) {
  const std::string_view aliased = TrimBlanksView(s.substr(0, b));
  const std::string_view alias = TrimBlanksView(s.substr(b, kMaxAlias));
  aliases.append("//").append(aliased).append("=").append(alias).append(kCrLf);
  return alias;
}

// Each pair of blanks becomes one, in one pass.
void HalveBlankPairs(std::string_view s, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < s.size(); ++i) {
    out += s[i];
    if (s[i] == ' ' && i + 1 < s.size() && s[i + 1] == ' ') ++i;
  }
}

// The blanks of an item: how many, whether two stand side by side, and
// where the last is. Items are short, so one plain loop beats searches; it
// has no branch on the bytes, which would often be guessed wrong.
struct Blanks {
  std::size_t count = 0;
  bool pair = false;
  std::size_t last = 0;
};

Blanks CountBlanks(std::string_view s) {
  Blanks blanks;
  bool after_blank = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const bool blank = s[i] == ' ';
    blanks.pair |= blank & after_blank;
    blanks.count += blank;
    blanks.last = blank ? i : blanks.last;
    after_blank = blank;
  }
  return blanks;
}

// The top-level list: an item that begins with a brace group, or holds two
// blanks, shows its alias, and an alias line records the rest.
void AddAliasLines(CallState& state, std::string& result) {
  state.aliases.clear();
  for (std::string_view s : state.items.Items()) {
    if (s.front() == '{') {
      const std::size_t brace = s.rfind('}');
      s = SplitAlias(s, brace == std::string_view::npos ? 0 : brace + 1,
                     state.aliases);
    }
    Blanks blanks = CountBlanks(s);
    if (blanks.pair) {
      HalveBlankPairs(s, state.scratch);
      s = TrimBlanksView(state.scratch);
      blanks = CountBlanks(s);
    }
    if (blanks.count >= 2) s = SplitAlias(s, blanks.last + 1, state.aliases);
    result.append(s).append(kCrLf);
  }
  result += state.aliases;
  for (std::size_t i = result.find(kQuotedBlank); i != std::string::npos;
       i = result.find(kQuotedBlank, i + 1)) {
    result[i] = ' ';
  }
}

void ShapeTableList(CallState& state, int depth, std::string& result) {
  state.items.Split(state.output);
  if (depth == 0) {
    AddAliasLines(state, result);
    return;
  }
  for (std::string_view item : state.items.Items()) {
    result.append(item).append(kCrLf);
  }
}

// False when the statement cannot be a select: its first byte above 32
// begins neither "select" nor an "as" that the normalisation may drop.
// Spares the work on the whole of any other statement.
bool MayBeSelect(std::string_view statement) {
  const std::size_t first = FindAbove32(statement);
  if (first == statement.size()) return false;
  const char lower = static_cast<char>(statement[first] | 0x20);
  return lower == 's' || lower == 'a';
}

// Normalises the statement and takes its FROM remainder, cut once where it
// holds no "("; false when it is no select or has no FROM.
bool LocateRemainder(std::string_view statement,
                                       NestedSource source, CallState& state,
                                       std::string& result) {
  // A nested select that is a stable stretch of its statement's normalised
  // text needs no normalising again.
  if (source.whole == nullptr ||
      !NormaliseStableStretch(statement, *source.whole, source.offset,
                              state.statement)) {
    NormaliseStatement(statement, state.statement);
  }
  // From here on the statement is no longer read, so it may be `result`.
  result.clear();
  const NormalisedStatement& normalised = state.statement;
  if (normalised.selects.empty() || normalised.selects.front() != 1) {
    return false;
  }
  const std::optional<TextPos> from =
      FindOwnFrom(normalised.selects, normalised.froms);
  if (!from) return false;
  if (!TakeRemainder(normalised.text, *from, state)) {
    CutAtClauseKeyword(state, 0, state.search.size());
  }
  return true;
}

// The last cut and the table list.
[[gnu::noinline]] void FinishTableList(CallState& state, int depth,
                                       std::string& result) {
  CutAtClauseKeyword(state, 0, state.search.size());
  ShapeTableList(state, depth, result);
}

// Opens the level that extracts `statement` into `result`, under `parent`;
// null, with `result` set, when the statement has no FROM remainder.
CallState* OpenLevel(std::string_view statement, NestedSource source,
                     int depth, std::string& result, CallState* parent) {
  if (!MayBeSelect(statement)) {
    result.clear();
    return nullptr;
  }
  CallState& state = pool.Enter();
  if (!LocateRemainder(statement, source, state, result)) {
    pool.Leave(state);
    return nullptr;
  }
  state.depth = depth;
  state.result = &result;
  state.parent = parent;
  state.w = state.r = state.own = state.grown = state.end = 0;
  return &state;
}

// The innermost open level goes on with its sweep: it opens the level of
// its next nested select, or, its sweep done, makes its table list and
// closes, handing the list to its parent. Returns the innermost level
// still open.
CallState* Step(CallState& state) {
  std::string_view nested;
  NestedSource source;
  while (NextNestedSelect(state, nested, source)) {
    CallState* inner = OpenLevel(nested, source, NextDepth(state.depth),
                                 state.nested_result, &state);
    if (inner != nullptr) return inner;
    ReplaceNestedSelect(state);
  }
  FinishTableList(state, state.depth, *state.result);
  CallState* parent = state.parent;
  pool.Leave(state);
  if (parent != nullptr) ReplaceNestedSelect(*parent);
  return parent;
}

void Extract(std::string_view statement, int depth, std::string& result) {
  CallState* level = OpenLevel(statement, {}, depth, result, nullptr);
  while (level != nullptr) level = Step(*level);
}

}  // namespace

void GetTables(std::string_view statement, int Depth, std::string& result) {
  Extract(statement, Depth, result);
}

std::string GetTables(std::string_view statement) {
  std::string result;
  GetTables(statement, 0, result);
  return result;
}

}  // namespace sqltables
