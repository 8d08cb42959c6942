// One pass over the statement: the replacements stream into a writer that
// trims, frames, collapses blanks and spots keywords as the bytes arrive.
#include "statement_normaliser.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace sqltables {

namespace {

constexpr std::array<bool, 256> ByteSet(std::string_view bytes) {
  std::array<bool, 256> table{};
  for (char c : bytes) table[static_cast<unsigned char>(c)] = true;
  return table;
}

// Bytes that a replacement or the quote state may concern.
constexpr std::array<bool, 256> kSpecial = ByteSet(" \r(,'\"");
// Bytes after a blank that make it part of a replacement: a blank before a
// comma goes, and one before "as" may start " as ".
constexpr std::array<bool, 256> kAfterBlankSpecial = ByteSet(",aA");

bool In(const std::array<bool, 256>& set, char c) {
  return set[static_cast<unsigned char>(c)];
}

// The last six and eight bytes written, as a shift register holds them
// (latest lowest), with the letters of " from " and " select " folded.
constexpr std::uint64_t kFrom = 0x2066726F6D20;
constexpr std::uint64_t kFromFold = 0x002020202000;
constexpr std::uint64_t kSixBytes = 0xFFFFFFFFFFFF;
constexpr std::uint64_t kSelect = 0x2073656C65637420;
constexpr std::uint64_t kSelectFold = 0x0020202020202000;

// Writes the replaced text: leading bytes up to 32 dropped, one blank in
// front, no unquoted blank after another, and the positions of " select "
// and " from " outside quotes recorded as their trailing blank arrives.
class Writer {
 public:
  Writer(char* data, NormalisedStatement& out) : data_(data), out_(out) {
    data_[w_++] = ' ';
  }

  bool Started() const { return started_; }
  bool Quoted() const { return in_single_ || in_double_; }

  // Any byte, quotes included.
  void Put(char c) {
    if (!started_) {
      if (static_cast<unsigned char>(c) <= 32) return;
      started_ = true;
    }
    if (FlipQuote(c, in_single_, in_double_)) {
      data_[w_++] = c;
      register_ = (register_ << 8) | static_cast<unsigned char>(c);
      return;
    }
    PutPlain(c);
  }

  // A byte that is no quote, once started.
  void PutPlain(char c) {
    const bool quoted = in_single_ || in_double_;
    const bool keep = quoted || c != ' ' || data_[w_ - 1] != ' ';
    data_[w_] = c;
    if (!keep) return;
    register_ = (register_ << 8) | static_cast<unsigned char>(c);
    if (c == ' ' && !quoted) [[unlikely]] {
      RecordKeyword();
    }
    ++w_;
  }

  // Drops the bytes up to 32 at the end, then writes the framing blank.
  std::size_t Finish() {
    const std::size_t trimmed = w_;
    while (w_ > 1 && static_cast<unsigned char>(data_[w_ - 1]) <= 32) --w_;
    if (w_ < trimmed) {
      // Keywords whose trailing blank was trimmed are found again below.
      while (!out_.froms.empty() &&
             static_cast<std::size_t>(out_.froms.back()) + 4 >= w_) {
        out_.froms.pop_back();
      }
      while (!out_.selects.empty() &&
             static_cast<std::size_t>(out_.selects.back()) + 6 >= w_) {
        out_.selects.pop_back();
      }
      register_ = 0;
      for (std::size_t i = w_ > 8 ? w_ - 8 : 0; i < w_; ++i) {
        register_ = (register_ << 8) | static_cast<unsigned char>(data_[i]);
      }
    }
    started_ = true;
    PutPlain(' ');
    return w_;
  }

 private:
  void RecordKeyword() {
    if (((register_ & kSixBytes) | kFromFold) == kFrom) {
      out_.froms.push_back(static_cast<TextPos>(w_) - 4);
    }
    if ((register_ | kSelectFold) == kSelect) {
      out_.selects.push_back(static_cast<TextPos>(w_) - 6);
    }
  }

  char* data_;
  NormalisedStatement& out_;
  std::size_t w_ = 0;
  std::uint64_t register_ = ' ';
  bool started_ = false;
  bool in_single_ = false;
  bool in_double_ = false;
};

// The four replacements in one left-to-right pass: CR LF becomes a blank,
// "(" becomes " ( ", a blank before a comma goes, " as " in any case becomes
// a blank. Each stage hands its output to the next, so every replacement
// sees what the earlier ones made, and none sees its own output again.
class Replacer {
 public:
  explicit Replacer(Writer& out) : out_(out) {}

  void Run(std::string_view x) {
    const char* p = x.data();
    const char* const end = p + x.size();
    while (p < end) {
      if (Idle()) {
        // What no replacement and no quote touches goes straight through.
        while (p < end) {
          const char c = *p;
          if (In(kSpecial, c) &&
              !(c == ' ' && p + 1 < end && !In(kAfterBlankSpecial, p[1])) &&
              !(c == '\r' && (p + 1 == end || p[1] != '\n'))) {
            break;
          }
          out_.PutPlain(c);
          ++p;
        }
        if (p == end) break;
      }
      const char c = *p++;
      if (c == '\r' && p < end && *p == '\n') {
        ++p;
        ToCommaStage(' ');
      } else if (c == '(') {
        ToCommaStage(' ');
        ToCommaStage('(');
        ToCommaStage(' ');
      } else {
        ToCommaStage(c);
      }
    }
    Finish();
  }

 private:
  bool Idle() const { return !blank_held_ && as_matched_ == 0 && out_.Started(); }

  // A blank directly followed by a comma goes.
  void ToCommaStage(char c) {
    if (c == ',') {
      blank_held_ = false;
    } else if (blank_held_) {
      blank_held_ = false;
      ToAsStage(' ');
    }
    if (c == ' ') {
      blank_held_ = true;
    } else {
      ToAsStage(c);
    }
  }

  // " as " becomes " "; the characters of a possible match are held until
  // it is decided.
  void ToAsStage(char c) {
    switch (as_matched_) {
      case 0:
        if (c == ' ') {
          as_matched_ = 1;
        } else {
          out_.Put(c);
        }
        return;
      case 1:
        if (c == 'a' || c == 'A') {
          held_[0] = c;
          as_matched_ = 2;
          return;
        }
        out_.Put(' ');
        if (c != ' ') {
          as_matched_ = 0;
          out_.Put(c);
        }
        return;
      case 2:
        if (c == 's' || c == 'S') {
          held_[1] = c;
          as_matched_ = 3;
          return;
        }
        out_.Put(' ');
        out_.Put(held_[0]);
        break;
      default:
        out_.Put(' ');
        if (c == ' ') {  // the whole " as ": the trailing blank is used up
          as_matched_ = 0;
          return;
        }
        out_.Put(held_[0]);
        out_.Put(held_[1]);
        break;
    }
    as_matched_ = 0;
    ToAsStage(c);  // a failed match holds no blank, so c starts afresh
  }

  void Finish() {
    if (blank_held_) {
      blank_held_ = false;
      ToAsStage(' ');
    }
    if (as_matched_ >= 1) out_.Put(' ');
    if (as_matched_ >= 2) out_.Put(held_[0]);
    if (as_matched_ >= 3) out_.Put(held_[1]);
    as_matched_ = 0;
  }

  Writer& out_;
  bool blank_held_ = false;
  int as_matched_ = 0;  // how many characters of " as " are held
  char held_[2] = {};
};

}  // namespace

void NormaliseStatement(std::string_view statement, NormalisedStatement& out) {
  out.selects.clear();
  out.froms.clear();
  std::string& t = out.text;
  // "(" grows to three bytes and the text gains two framing blanks; nothing
  // else grows, so the buffer never moves while it is written.
  const auto parens = static_cast<std::size_t>(
      std::count(statement.begin(), statement.end(), '('));
  t.resize(statement.size() + 2 * parens + 2);
  Writer writer(t.data(), out);
  Replacer(writer).Run(statement);
  t.resize(writer.Finish());
}

}  // namespace sqltables
