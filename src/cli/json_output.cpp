#include "json_output.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace sqltables::cli {
namespace {

// The digits of the largest 64-bit number.
constexpr std::size_t kLongestNumber = 20;

// RapidJSON's output stream over the caller's string: the JSON goes where
// it is wanted without a second copy. The string is grown ahead of the
// writer and trimmed by Finish(), so that most bytes cost one store
// rather than a push_back each.
class StringAppender {
 public:
  using Ch = char;
  // With a sink, the bytes written go to it whenever they pass kFlushBytes.
  explicit StringAppender(std::string& out, std::size_t expected,
                          JsonSink sink = nullptr)
      : out_(out), base_(out.size()), used_(out.size()), sink_(sink) {
    Grow(sink_ != nullptr ? std::min(expected, kFlushBytes) : expected);
  }
  void Put(char c) {
    if (cur_ == end_) Grow(1);
    *cur_++ = c;
  }
  void PutUnsafe(char c) { *cur_++ = c; }
  void Append(const char* bytes, std::size_t n) {
    Reserve(n);
    AppendUnchecked({bytes, n});
  }
  // Appends a literal's text after a Reserve of at least its size.
  template <std::size_t N>
  void PutLiteral(const char (&text)[N]) {
    AppendFixed<N - 1>(text);
  }
  // Appends `bytes` after a Reserve of at least their size.
  void AppendUnchecked(std::string_view bytes) {
    // An empty view may have no data at all, which memcpy must not be given.
    if (bytes.empty()) return;
    std::memcpy(cur_, bytes.data(), bytes.size());
    cur_ += bytes.size();
  }
  // Appends N bytes after a Reserve of at least N.
  template <std::size_t N>
  void AppendFixed(const char* bytes) {
    std::memcpy(cur_, bytes, N);
    cur_ += N;
  }
  void Reserve(std::size_t n) {
    if (static_cast<std::size_t>(end_ - cur_) < n) Grow(n);
  }
  // Writes `n` in decimal where it goes, after a Reserve of kLongestNumber:
  // written elsewhere and copied, its digits' narrow stores would hold up
  // the copy's wide load.
  void PutNumber(std::uint64_t n) {
    cur_ = std::to_chars(cur_, cur_ + kLongestNumber, n).ptr;
  }
  void Flush() {}
  // Cuts the string to what was written.
  void Finish() { out_.resize(static_cast<std::size_t>(cur_ - out_.data())); }

 private:
  static constexpr std::size_t kFlushBytes = 1 << 20;

  void Grow(std::size_t n) {
    if (cur_) used_ = static_cast<std::size_t>(cur_ - out_.data());
    if (sink_ != nullptr && used_ - base_ >= kFlushBytes) {
      // Complete bytes only stand before cur_: they may go.
      sink_(std::string_view(out_.data() + base_, used_ - base_));
      used_ = base_;
      if (out_.size() - used_ >= n) {
        cur_ = out_.data() + used_;
        end_ = out_.data() + out_.size();
        return;
      }
    }
    // Doubles what this output has taken, never the caller's earlier text.
    out_.resize(used_ + std::max(n, used_ - base_) + 256);
    cur_ = out_.data() + used_;
    end_ = out_.data() + out_.size();
  }

  std::string& out_;
  std::size_t base_;  // where this output began
  std::size_t used_;
  JsonSink sink_;
  char* cur_ = nullptr;
  char* end_ = nullptr;
};

// The writer's hooks for reserved output, found by argument lookup.
inline void PutReserve(StringAppender& s, std::size_t n) { s.Reserve(n); }
inline void PutUnsafe(StringAppender& s, char c) { s.PutUnsafe(c); }

// RapidJSON's writer, with one addition: a string that needs no escaping
// is copied in one piece (the keys, most names and every fixed word).
class JsonWriter : public rapidjson::Writer<StringAppender> {
 public:
  using rapidjson::Writer<StringAppender>::Writer;

  // `text` holds no byte that JSON escapes and no byte above 127.
  void Plain(std::string_view text) {
    Prefix(rapidjson::kStringType);
    os_->Reserve(text.size() + 2);
    os_->PutUnsafe('"');
    os_->Append(text.data(), text.size());
    os_->PutUnsafe('"');
  }

  // A key known when compiled, copied with its quotes by a fixed-size copy.
  template <std::size_t N>
  void Key(const char (&key)[N]) {
    Prefix(rapidjson::kStringType);
    os_->Reserve(N + 1);
    os_->PutUnsafe('"');
    os_->AppendFixed<N - 1>(key);
    os_->PutUnsafe('"');
  }
};

// The length of the valid UTF-8 sequence at `s[i]`, or 0.
std::size_t Utf8Length(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) {
    return static_cast<unsigned char>(s[k]);
  };
  const unsigned char c = byte(i);
  if (c < 0x80) return 1;
  std::size_t n;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < n; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return n;
}

// The bytes that JSON takes as they stand: printable ASCII but the quote
// and the backslash.
constexpr std::array<bool, 256> MakePlainBytes() {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x7F; ++c) plain[c] = c != '"' && c != '\\';
  return plain;
}
constexpr std::array<bool, 256> kPlainBytes = MakePlainBytes();

bool IsPlain(std::string_view bytes) {
  for (const char c : bytes) {
    if (!kPlainBytes[static_cast<unsigned char>(c)]) return false;
  }
  return true;
}

bool IsAscii(std::string_view bytes) {
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

void String(JsonWriter& w, std::string_view bytes, std::string& scratch) {
  if (IsPlain(bytes)) {
    w.Plain(bytes);
    return;
  }
  if (IsAscii(bytes)) {
    w.String(bytes.data(), static_cast<rapidjson::SizeType>(bytes.size()));
    return;
  }
  scratch.clear();
  AppendValidUtf8(bytes, scratch);
  w.String(scratch.data(), static_cast<rapidjson::SizeType>(scratch.size()));
}

// Our keys are plain ASCII.
template <std::size_t N>
void Key(JsonWriter& w, const char (&key)[N]) {
  w.Key(key);
}

void Input(JsonWriter& w, const InputName& input, std::string& scratch) {
  Key(w, "input");
  String(w, input.path, scratch);
  if (input.record >= 0) {
    Key(w, "record");
    w.Int64(input.record);
  }
}

// One JSON line written piece by piece: its keys and punctuation are
// fixed text, its numbers come from std::to_chars, and a string that JSON
// takes as it stands is copied whole. Only the rare string that needs
// escaping or mending goes through RapidJSON's writer, as a value of its
// own.
class JsonLine {
 public:
  explicit JsonLine(StringAppender& stream) : stream_(stream) {}

  template <std::size_t N>
  void Fixed(const char (&text)[N]) {
    stream_.Reserve(N - 1);
    stream_.AppendFixed<N - 1>(text);
  }
  void Comma(bool needed) {
    if (needed) stream_.Put(',');
  }
  void Number(std::uint64_t n) {
    stream_.Reserve(kLongestNumber);
    stream_.PutNumber(n);
  }
  // A fixed word of ours, such as "read": plain ASCII, its quotes written
  // around it by the caller's fixed text.
  void Word(std::string_view word) { stream_.Append(word.data(), word.size()); }
  void Str(std::string_view bytes) {
    if (IsPlain(bytes)) {
      PlainStr(bytes);
    } else {
      Escaped(bytes);
    }
  }
  // `bytes` is known to be plain.
  void PlainStr(std::string_view bytes) {
    if (bytes.size() > kLargeString) {
      LargePlainStr(bytes);
      return;
    }
    stream_.Reserve(bytes.size() + 2);
    stream_.PutUnsafe('"');
    stream_.Append(bytes.data(), bytes.size());
    stream_.PutUnsafe('"');
  }

  // A string longer than this goes out in pieces of it, so that the
  // output holds no more than a piece of it beyond what it flushes.
  static constexpr std::size_t kLargeString = 1 << 16;

 private:
  void Escaped(std::string_view bytes);
  void LargePlainStr(std::string_view bytes);
  void LargeEscaped(std::string_view bytes);

  StringAppender& stream_;
};

// Escapes with RapidJSON's writer, after mending what is not UTF-8.
void JsonLine::Escaped(std::string_view bytes) {
  thread_local rapidjson::Writer<StringAppender> writer;
  thread_local std::string mended;
  if (bytes.size() > kLargeString) {
    LargeEscaped(bytes);
    return;
  }
  if (!IsAscii(bytes)) {
    mended.clear();
    AppendValidUtf8(bytes, mended);
    bytes = mended;
  }
  writer.Reset(stream_);
  writer.String(bytes.data(), static_cast<rapidjson::SizeType>(bytes.size()));
}

void JsonLine::LargePlainStr(std::string_view bytes) {
  stream_.Put('"');
  for (std::size_t i = 0; i < bytes.size(); i += kLargeString) {
    const std::string_view piece = bytes.substr(i, kLargeString);
    stream_.Append(piece.data(), piece.size());
  }
  stream_.Put('"');
}

// `bytes` mended and escaped piece by piece, each piece going through the
// writer without the quotes it puts around it. A piece ends before a byte
// that continues no character, or after three that do, past which none
// belongs to a character begun before: so no character is cut, and each
// piece is mended as the whole would be.
void JsonLine::LargeEscaped(std::string_view bytes) {
  const auto continues = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
  rapidjson::StringBuffer piece_out;
  rapidjson::Writer<rapidjson::StringBuffer> writer;
  std::string mended;
  stream_.Put('"');
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t end = std::min(bytes.size(), i + kLargeString);
    for (int k = 0; k < 3 && end < bytes.size() && continues(bytes[end]); ++k) ++end;
    std::string_view piece = bytes.substr(i, end - i);
    if (!IsAscii(piece)) {
      mended.clear();
      AppendValidUtf8(piece, mended);
      piece = mended;
    }
    piece_out.Clear();
    writer.Reset(piece_out);
    writer.String(piece.data(), static_cast<rapidjson::SizeType>(piece.size()));
    stream_.Append(piece_out.GetString() + 1, piece_out.GetSize() - 2);
    i = end;
  }
  stream_.Put('"');
}

// Writes the strings it is given as the items of a JSON array, a comma
// between them.
struct JsonItems {
  void operator()(std::string_view item) {
    line.Comma(!first);
    first = false;
    line.Str(item);
  }
  JsonLine& line;
  bool first = true;
};

// A reference's "name" and "parts" values.
void NameAndParts(JsonLine& line, const Reference& r) {
  if (IsPlainName(r)) {
    line.Str(r.text);
  } else {
    thread_local std::string name;
    name.clear();
    AppendDisplayName(r, name);
    line.Str(name);
    if (name.size() > JsonLine::kLargeString) name = std::string();
  }
  line.Fixed(",\"parts\":[");
  ForEachNamePart(r, JsonItems{line});
  line.Fixed("]");
}

// The room that the fixed pieces before a reference's name, or after its
// alias, take at most: keys and punctuation, the longest fixed words, and
// numbers.
constexpr std::size_t kReferenceRoom = 160 + 3 * 8 + 4 * kLongestNumber;

// A name of plain ASCII and its parts, its text split at the dots, after a
// Reserve of four times its size.
void PlainNameAndParts(StringAppender& s, std::string_view name) {
  s.PutUnsafe('"');
  s.AppendUnchecked(name);
  s.PutLiteral("\",\"parts\":[\"");
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = name.find('.', start);
    s.AppendUnchecked(name.substr(start, dot - start));
    if (dot == std::string_view::npos) break;
    s.PutLiteral("\",\"");
    start = dot + 1;
  }
  s.PutLiteral("\"]");
}

// The "temporary" value after a qualified name.
void TemporaryValue(JsonLine& line, bool temporary) {
  if (temporary) {
    line.Fixed("],\"temporary\":true");
  } else {
    line.Fixed("],\"temporary\":false");
  }
}

// A reference's "qualified" and "temporary" values.
void QualifiedValue(JsonLine& line, const QualifiedNames& q,
                    const QualifiedNames::Name& name) {
  if (name.part_count == 0) {
    line.Fixed("null,\"temporary\":false");
    return;
  }
  line.Fixed("[");
  for (std::size_t i = 0; i < name.part_count; ++i) {
    line.Comma(i != 0);
    line.Str(q.Part(name, i));
  }
  TemporaryValue(line, name.temporary);
}

// The same made part by part.
void QualifiedValue(JsonLine& line, const LongQualifiedName& name) {
  line.Fixed("[");
  name.ForEachPart(JsonItems{line});
  TemporaryValue(line, name.temporary());
}

// One reference up to its qualified name. The fixed pieces around its
// name and alias are written after one check of room each; so is the
// name, when it is plain ASCII and not large, the common case.
void ReferenceStart(JsonLine& line, StringAppender& s, const Reference& r) {
  const bool plain = r.text.size() <= JsonLine::kLargeString && IsPlainAsciiName(r);
  s.Reserve(kReferenceRoom + (plain ? 4 * r.text.size() : 0));
  s.PutLiteral("{\"statement\":");
  s.PutNumber(r.statement);
  s.PutLiteral(",\"role\":\"");
  s.AppendUnchecked(RoleName(r.role));
  s.PutLiteral("\",\"kind\":\"");
  s.AppendUnchecked(KindName(r.kind));
  s.PutLiteral("\",\"name\":");
  if (plain) {
    PlainNameAndParts(s, r.text);
  } else {
    NameAndParts(line, r);
  }
  line.Fixed(",\"alias\":");
  if (r.has_alias) {
    line.Str(r.alias);
  } else {
    line.Fixed("null");
  }
  s.Reserve(kReferenceRoom);
  s.PutLiteral(",\"offset\":");
  s.PutNumber(r.offset);
  s.PutLiteral(",\"length\":");
  s.PutNumber(r.length);
  s.PutLiteral(",\"depth\":");
  s.PutNumber(r.depth);
  s.PutLiteral(",\"clause\":\"");
  s.AppendUnchecked(ClauseName(r.clause));
  s.PutLiteral("\",\"qualified\":");
}

void ReferenceObject(JsonLine& line, StringAppender& s, const Reference& r,
                     const QualifiedNames& q, const QualifiedNames::Name& name) {
  ReferenceStart(line, s, r);
  QualifiedValue(line, q, name);
  line.Fixed("}");
}

void ReferenceObject(JsonLine& line, StringAppender& s, const Reference& r,
                     const LongQualifiedName& name) {
  ReferenceStart(line, s, r);
  QualifiedValue(line, name);
  line.Fixed("}");
}

// One statement: its place, kind, CTEs (`ctes`, info.cte_count of them)
// and the defaults in force at it.
void StatementObject(JsonLine& line, const StatementInfo& info, const CteName* ctes,
                     const std::string_view* database, const std::string_view* schema) {
  line.Fixed("{\"offset\":");
  line.Number(info.offset);
  line.Fixed(",\"length\":");
  line.Number(info.length);
  line.Fixed(",\"kind\":");
  line.Str(info.kind);
  line.Fixed(",\"ctes\":[");
  for (std::size_t i = 0; i < info.cte_count; ++i) {
    line.Comma(i != 0);
    line.Fixed("{\"name\":");
    line.Str(ctes[i].text);
    line.Fixed(",\"offset\":");
    line.Number(ctes[i].offset);
    line.Fixed("}");
  }
  const auto string_or_null = [&line](const std::string_view* value) {
    if (value != nullptr) {
      line.Str(*value);
    } else {
      line.Fixed("null");
    }
  };
  line.Fixed("],\"database\":");
  string_or_null(database);
  line.Fixed(",\"schema\":");
  string_or_null(schema);
  line.Fixed("}");
}

void DiagnosticObject(JsonLine& line, const Diagnostic& d) {
  line.Fixed("{\"offset\":");
  line.Number(d.offset);
  line.Fixed(",\"message\":");
  line.Str(d.message);
  line.Fixed("}");
}

void InputValue(JsonLine& line, const InputName& input) {
  line.Fixed("{\"input\":");
  line.Str(input.path);
  if (input.record >= 0) {
    line.Fixed(",\"record\":");
    line.Number(static_cast<std::uint64_t>(input.record));
  }
}

// The distinct lines of --all, in order of first appearance.
class ReferenceLines {
 public:
  explicit ReferenceLines(std::string& out) : out_(out) {}
  static constexpr std::size_t kLargeLine = 1 << 16;
  // A table's line, with the name as written or, given, qualified.
  void Add(const Reference& r, const QualifiedNames* qualified,
           const QualifiedNames::Name* name) {
    if (r.kind != RefKind::kTable) return;
    const std::size_t name_begin = Start(r);
    if (qualified != nullptr) {
      AppendQualifiedName(*qualified, *name, line_);
    } else {
      AppendDisplayName(r, line_);
    }
    Finish(name_begin);
  }
  void Add(const Reference& r, const LongQualifiedName& name) {
    const std::size_t name_begin = Start(r);
    bool first = true;
    name.ForEachPart([&](std::string_view part) {
      AppendQualifiedPart(part, first, line_);
      first = false;
    });
    Finish(name_begin);
  }

 private:
  // The line's role and tab; where its name begins.
  std::size_t Start(const Reference& r) {
    line_.assign(RoleName(r.role));
    line_.push_back('\t');
    return line_.size();
  }
  void Finish(std::size_t name_begin) {
    EscapeLineBreaks(name_begin);
    line_.push_back('\n');
    if (line_.size() < kLargeLine) {
      if (seen_.insert(line_).second) out_.append(line_);
      return;
    }
    // A name of megabytes is kept once, not copied into the set.
    if (seen_.count(line_) != 0) return;
    out_.append(*seen_.insert(std::move(line_)).first);
    line_ = std::string();
  }

  // A quoted name may hold a line break or a tab: written \n, \r, \t, so
  // that one table is one line of two fields.
  void EscapeLineBreaks(std::size_t from) {
    if (line_.find_first_of("\n\r\t", from) == std::string::npos) return;
    std::string name = line_.substr(from);
    line_.resize(from);
    for (const char c : name) {
      if (c == '\n') {
        line_ += "\\n";
      } else if (c == '\r') {
        line_ += "\\r";
      } else if (c == '\t') {
        line_ += "\\t";
      } else {
        line_ += c;
      }
    }
  }

  std::string& out_;
  std::unordered_set<std::string> seen_;
  std::string line_;
};

template <typename Each>
struct ReferencesSink : ReferenceSink {
  explicit ReferencesSink(Each each) : each(each) {}
  void References(const Reference* refs, std::size_t count) override {
    for (std::size_t i = 0; i < count; ++i) each(refs[i]);
  }
  void Statement(const StatementInfo&, const CteName*) override {}
  void Diagnostics(const Diagnostic*, std::size_t) override {}
  Each each;
};

// The lines of the tables FindQualifiedReferences finds.
struct QualifiedLines : QualifiedPartsSink {
  explicit QualifiedLines(ReferenceLines& lines) : lines(lines) {}
  void QualifiedReference(const Reference& ref, const QualifiedNames* names) override {
    if (names != nullptr) lines.Add(ref, names, &names->names[0]);
  }
  void LongQualifiedReference(const Reference& ref, const LongQualifiedName& name) override {
    lines.Add(ref, name);
  }
  ReferenceLines& lines;
};

}  // namespace

void AppendReferenceLinesHandedOut(std::string_view script, const NameOptions* qualify,
                                   std::string& out) {
  ReferenceLines lines(out);
  if (qualify == nullptr) {
    auto add = [&lines](const Reference& r) { lines.Add(r, nullptr, nullptr); };
    ReferencesSink<decltype(add)> sink(add);
    FindReferences(script, sink);
    return;
  }
  QualifiedLines sink(lines);
  FindQualifiedReferences(script, *qualify, sink);
}

void WriteReferencesJson(std::string_view script, const InputName& input,
                         const NameOptions& options, JsonSink sink) {
  std::string out;
  StringAppender stream(out, 1 << 16, sink);
  JsonLine line(stream);
  InputValue(line, input);

  // The statements, with the defaults in force at each, from the first
  // reading; the references from the second.
  line.Fixed(",\"statements\":[");
  {
    struct Found : QualifiedPartsSink {
      Found(JsonLine& line, StringAppender& stream) : line(line), stream(stream) {}
      void Statement(const StatementInfo& info, const CteName* ctes,
                     const std::string_view* database,
                     const std::string_view* schema) override {
        line.Comma(statements++ != 0);
        StatementObject(line, info, ctes, database, schema);
      }
      void QualifiedReference(const Reference& r, const QualifiedNames* names) override {
        Next();
        if (names == nullptr) {
          ReferenceObject(line, stream, r, QualifiedNames(), none);
        } else {
          ReferenceObject(line, stream, r, *names, names->names[0]);
        }
      }
      void LongQualifiedReference(const Reference& r, const LongQualifiedName& name) override {
        Next();
        ReferenceObject(line, stream, r, name);
      }
      void Next() {
        if (references++ == 0) line.Fixed("],\"references\":[");
        line.Comma(references != 1);
      }
      JsonLine& line;
      StringAppender& stream;
      const QualifiedNames::Name none;
      std::size_t statements = 0;
      std::size_t references = 0;
    } found(line, stream);
    FindQualifiedReferences(script, options, found);
    if (found.references == 0) line.Fixed("],\"references\":[");
  }

  line.Fixed("],\"diagnostics\":[");
  {
    bool first = true;
    struct DiagnosticsSink : ReferenceSink {
      void References(const Reference*, std::size_t) override {}
      void Statement(const StatementInfo&, const CteName*) override {}
      void Diagnostics(const Diagnostic* d, std::size_t count) override {
        for (std::size_t i = 0; i < count; ++i) {
          line->Comma(!*first);
          *first = false;
          DiagnosticObject(*line, d[i]);
        }
      }
      JsonLine* line;
      bool* first;
    } found;
    found.line = &line;
    found.first = &first;
    FindReferences(script, found);
  }
  line.Fixed("]}\n");
  stream.Finish();
  sink(out);
}

void AppendValidUtf8(std::string_view bytes, std::string& out) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::size_t n = Utf8Length(bytes, i);
    if (n == 0) {
      out.append("\xEF\xBF\xBD");
      ++i;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
}

void AppendReferenceLines(const ScriptReferences& refs,
                          const QualifiedNames* qualified, std::string& out) {
  ReferenceLines lines(out);
  for (std::size_t i = 0; i < refs.references.size(); ++i) {
    lines.Add(refs.references[i], qualified,
              qualified != nullptr ? &qualified->names[i] : nullptr);
  }
}

void AppendReferencesJson(const InputName& input, const ScriptReferences& refs,
                          const QualifiedNames& qualified, std::string& out,
                          JsonSink sink) {
  // About what a reference and a statement take, so that one growth
  // usually suffices.
  StringAppender stream(out,
                        256 + 240 * refs.references.size() +
                            128 * refs.statements.size() +
                            64 * refs.diagnostics.size(),
                        sink);
  JsonLine line(stream);
  InputValue(line, input);

  line.Fixed(",\"statements\":[");
  for (std::size_t s = 0; s < refs.statements.size(); ++s) {
    const StatementInfo& info = refs.statements[s];
    const QualifiedNames::Defaults& d = qualified.statements[s];
    const std::string_view database = qualified.View(d.database);
    const std::string_view schema = qualified.View(d.schema);
    line.Comma(s != 0);
    StatementObject(line, info, refs.ctes.data() + info.first_cte,
                    d.has_database ? &database : nullptr,
                    d.has_schema ? &schema : nullptr);
  }

  line.Fixed("],\"references\":[");
  for (std::size_t i = 0; i < refs.references.size(); ++i) {
    line.Comma(i != 0);
    ReferenceObject(line, stream, refs.references[i], qualified,
                    qualified.names[i]);
  }

  line.Fixed("],\"diagnostics\":[");
  for (std::size_t i = 0; i < refs.diagnostics.size(); ++i) {
    line.Comma(i != 0);
    DiagnosticObject(line, refs.diagnostics[i]);
  }
  line.Fixed("]}\n");
  stream.Finish();
}

void AppendTablesJson(const InputName& input, std::string_view result,
                      std::string& out) {
  StringAppender stream(out, 64 + result.size() * 2);
  JsonWriter w(stream);
  std::string scratch;
  std::vector<std::string_view> tables, aliases;
  std::size_t start = 0;
  while (start < result.size()) {
    std::size_t end = result.find("\r\n", start);
    if (end == std::string_view::npos) end = result.size();
    const std::string_view line = result.substr(start, end - start);
    (line.starts_with("//") ? aliases : tables).push_back(line);
    start = end + 2;
  }
  w.StartObject();
  Input(w, input, scratch);
  Key(w, "tables");
  w.StartArray();
  for (std::string_view t : tables) String(w, t, scratch);
  w.EndArray();
  // "//{R E KK}=T3": the alias T3 stands for "{R E KK}".
  Key(w, "aliases");
  w.StartArray();
  for (std::string_view a : aliases) {
    const std::size_t eq = a.rfind('=');
    w.StartObject();
    Key(w, "alias");
    String(w, eq == std::string_view::npos ? a.substr(2) : a.substr(eq + 1),
           scratch);
    Key(w, "stands_for");
    String(w, eq == std::string_view::npos ? std::string_view() : a.substr(2, eq - 2),
           scratch);
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
  stream.Put('\n');
  stream.Finish();
}

}  // namespace sqltables::cli
