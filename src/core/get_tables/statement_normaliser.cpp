// One pass over the statement: the replacements stream into a writer that
// trims, frames, collapses blanks and spots keywords as the bytes arrive.
#include "get_tables/statement_normaliser.h"

#include <array>
#include <cstring>

#include "blocks/byte_scan.h"
#include "blocks/pass_forms.h"

namespace sqltables {

namespace {

// Bytes that a replacement or the quote state may concern; every other
// byte is copied as it is.
constexpr char kSpecials[5] = {' ', '\r', '(', '\'', '"'};
constexpr std::array<bool, 256> kIsSpecial = [] {
  std::array<bool, 256> table{};
  for (char c : kSpecials) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

bool IsPlain(char c) { return !kIsSpecial[static_cast<unsigned char>(c)]; }

// True when a blank before the bytes at q takes part in a replacement: it
// goes before a comma, and may start " as " before "as" in any case.
bool BlankIsUsedBefore(const char* q) {
  return (q[0] == ',') | (((q[0] | 0x20) == 'a') & ((q[1] | 0x20) == 's'));
}

// Bytes written before the text, so that the eight bytes up to any written
// blank can be read as one word.
constexpr std::size_t kFrontPadding = 8;

// Bytes after the longest text, for wide stores beyond the text.
constexpr std::size_t kBackPadding = 64;

// Writes the replaced text: leading bytes up to 32 dropped, one blank in
// front, no unquoted blank after another, and the positions of " select "
// and " from " outside quotes recorded as their trailing blank arrives.
class Writer {
 public:
  Writer(char* data, NormalisedStatement& out) : data_(data), out_(out) {
    data_[w_++] = ' ';
  }

  bool Started() const { return started_; }

  // Any byte, quotes included.
  void Put(char c) {
    if (!started_) {
      if (static_cast<unsigned char>(c) <= 32) return;
      started_ = true;
    }
    if (FlipQuote(c, in_single_, in_double_)) {
      data_[w_++] = c;
    } else if (c == ' ') {
      PutBlank();
    } else {
      data_[w_++] = c;
    }
  }

  // Writes the bytes from p on whose replacement needs no look beyond three
  // bytes ahead, up to a quote or three bytes before the end; returns where
  // it stopped.
  const char* CopyPlain(const char* p, const char* end) {
    return in_single_ || in_double_ ? Copy<true>(p, end) : Copy<false>(p, end);
  }

  // Drops the bytes up to 32 at the end, then writes the framing blank;
  // returns the length of the text.
  std::size_t Finish() {
    const std::size_t written = w_;
    while (w_ > 1 && static_cast<unsigned char>(data_[w_ - 1]) <= 32) --w_;
    if (w_ < written) {
      // A keyword whose trailing blank was trimmed is found again below.
      const auto from_end = [this](TextPos start, std::size_t length) {
        return static_cast<std::size_t>(start) - 1 + length > w_;
      };
      while (!out_.froms.empty() && from_end(out_.froms.back(), 6)) {
        out_.froms.pop_back();
      }
      while (!out_.selects.empty() && from_end(out_.selects.back(), 8)) {
        out_.selects.pop_back();
      }
    }
    started_ = true;
    Put(' ');
    return w_;
  }

 private:
  bool Quoted() const { return in_single_ || in_double_; }

  void PutBlank() {
    if (Quoted()) {
      data_[w_++] = ' ';
      return;
    }
    const char before = data_[w_ - 1];
    if (before == ' ') return;
    data_[w_] = ' ';
    RecordKeywordEndingAt(w_, before);
    ++w_;
  }

  // Records " from " or " select " when the unquoted blank at w, written
  // behind `before`, ends one. Its letters hold no quote, so its leading
  // blank is unquoted as well. The eight bytes are read back only behind
  // the last letter of a keyword: a load of bytes just stored waits for
  // the stores to finish.
  __attribute__((always_inline)) void RecordKeywordEndingAt(std::size_t w,
                                                            char before) {
    const char last = static_cast<char>(before | 0x20);
    if (last != 'm' && last != 't') [[likely]]
      return;
    sqltables::RecordKeywordEndingAt(data_, w, out_);
  }

  template <bool kQuoted>
  const char* Copy(const char* p, const char* const end) {
    if (end - p < 4) return p;
    const char* const stop = end - 3;
    char* const data = data_;
    std::size_t w = w_;
    auto put_blank = [&]() __attribute__((always_inline)) {
      if (kQuoted) {
        data[w++] = ' ';
        return;
      }
      const char before = data[w - 1];
      if (before == ' ') return;
      data[w] = ' ';
      RecordKeywordEndingAt(w, before);
      ++w;
    };
    while (p < stop) {
      const char c = *p;
      if (IsPlain(c)) {
        const std::size_t run = CopyUntilAny(p, stop, data + w, kSpecials);
        p += run;
        w += run;
        continue;
      }
      if (c == ' ') {
        // Of a run of unquoted blanks only the last can be used by a
        // replacement, and the collapse keeps only the first.
        if (!kQuoted && p[1] == ' ') {
          put_blank();
          do {
            ++p;
          } while (p + 1 < stop && p[1] == ' ');
        }
        if (BlankIsUsedBefore(p + 1)) break;
        put_blank();
        ++p;
      } else if (c == '(') {
        if (BlankIsUsedBefore(p + 1)) break;
        put_blank();
        data[w++] = '(';
        put_blank();
        ++p;
      } else if (c == '\r') {
        if (p[1] != '\n') {
          data[w++] = c;
          ++p;
          continue;
        }
        if (BlankIsUsedBefore(p + 2)) break;
        put_blank();
        p += 2;
      } else {
        break;  // a quote
      }
    }
    w_ = w;
    return p;
  }

  char* data_;
  NormalisedStatement& out_;
  std::size_t w_ = 0;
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
        p = out_.CopyPlain(p, end);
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
  bool Idle() const {
    return !blank_held_ && as_matched_ == 0 && out_.Started();
  }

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

char* PrepareNormalisedBuffer(std::size_t size, NormalisedStatement& out) {
  out.selects.clear();
  out.froms.clear();
  // "(" grows to three bytes and the text gains a framing blank at each
  // end; nothing else grows.
  const std::size_t needed = kFrontPadding + 3 * size + 2 + kBackPadding;
  if (out.capacity < needed) {
    out.buffer.reset();
    out.buffer.reset(new char[needed]);
    out.capacity = needed;
    std::memset(out.buffer.get(), 0, kFrontPadding);
  }
  return out.buffer.get() + kFrontPadding;
}

void NormaliseStatementPortable(std::string_view statement,
                                NormalisedStatement& out) {
  char* const data = PrepareNormalisedBuffer(statement.size(), out);
  Writer writer(data, out);
  Replacer(writer).Run(statement);
  out.text = std::string_view(data, writer.Finish());
}

void NormaliseStatement(std::string_view statement, NormalisedStatement& out) {
#if defined(__x86_64__)
  switch (ActivePassForm()) {
    case PassForm::kAvx512:
      return NormaliseStatementAvx512(statement, out);
    case PassForm::kAvx512Bw:
      return NormaliseStatementAvx512Bw(statement, out);
    case PassForm::kAvx2:
      return NormaliseStatementAvx2(statement, out);
    case PassForm::kPortable:
      break;
  }
#endif
  NormaliseStatementPortable(statement, out);
}

}  // namespace sqltables
