#include "json_output.h"

#include <rapidjson/writer.h>

#include <string>
#include <unordered_set>
#include <vector>

namespace sqltables::cli {
namespace {

// RapidJSON's output stream over the caller's string: the JSON goes where
// it is wanted without a second copy.
class StringAppender {
 public:
  using Ch = char;
  explicit StringAppender(std::string& out) : out_(out) {}
  void Put(char c) { out_.push_back(c); }
  void Flush() {}

 private:
  std::string& out_;
};

using JsonWriter = rapidjson::Writer<StringAppender>;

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

bool IsAscii(std::string_view bytes) {
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

void String(JsonWriter& w, std::string_view bytes, std::string& scratch) {
  if (IsAscii(bytes)) {
    w.String(bytes.data(), static_cast<rapidjson::SizeType>(bytes.size()));
    return;
  }
  scratch.clear();
  AppendValidUtf8(bytes, scratch);
  w.String(scratch.data(), static_cast<rapidjson::SizeType>(scratch.size()));
}

void Key(JsonWriter& w, const char* key) { w.Key(key); }

void Input(JsonWriter& w, const InputName& input, std::string& scratch) {
  Key(w, "input");
  String(w, input.path, scratch);
  if (input.record >= 0) {
    Key(w, "record");
    w.Int64(input.record);
  }
}


}  // namespace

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

void AppendReferenceLines(const ScriptReferences& refs, std::string& out) {
  std::unordered_set<std::string> seen;
  std::string line;
  for (const Reference& r : refs.references) {
    if (r.kind != RefKind::kTable) continue;
    line.assign(RoleName(r.role));
    line.push_back('\t');
    AppendDisplayName(r, line);
    line.push_back('\n');
    if (seen.insert(line).second) out.append(line);
  }
}

void AppendReferencesJson(const InputName& input, const ScriptReferences& refs,
                          std::string& out) {
  // Reused across calls: a batch allocates nothing per record once warm.
  thread_local std::string scratch, name;
  thread_local std::vector<std::string> parts;
  StringAppender stream(out);
  JsonWriter w(stream);
  w.StartObject();
  Input(w, input, scratch);

  Key(w, "statements");
  w.StartArray();
  for (const StatementInfo& s : refs.statements) {
    w.StartObject();
    Key(w, "offset");
    w.Uint64(s.offset);
    Key(w, "length");
    w.Uint64(s.length);
    Key(w, "kind");
    String(w, s.kind, scratch);
    Key(w, "ctes");
    w.StartArray();
    for (std::size_t i = s.first_cte; i < s.first_cte + s.cte_count; ++i) {
      w.StartObject();
      Key(w, "name");
      String(w, refs.ctes[i].text, scratch);
      Key(w, "offset");
      w.Uint64(refs.ctes[i].offset);
      w.EndObject();
    }
    w.EndArray();
    w.EndObject();
  }
  w.EndArray();

  Key(w, "references");
  w.StartArray();
  for (const Reference& r : refs.references) {
    w.StartObject();
    Key(w, "statement");
    w.Uint(r.statement);
    Key(w, "role");
    String(w, RoleName(r.role), scratch);
    Key(w, "kind");
    String(w, KindName(r.kind), scratch);
    Key(w, "name");
    name.clear();
    AppendDisplayName(r, name);
    String(w, name, scratch);
    Key(w, "parts");
    w.StartArray();
    parts.clear();
    AppendNameParts(r, parts);
    for (const std::string& p : parts) String(w, p, scratch);
    w.EndArray();
    Key(w, "alias");
    if (r.has_alias) {
      String(w, r.alias, scratch);
    } else {
      w.Null();
    }
    Key(w, "offset");
    w.Uint64(r.offset);
    Key(w, "length");
    w.Uint64(r.length);
    Key(w, "depth");
    w.Uint(r.depth);
    Key(w, "clause");
    String(w, ClauseName(r.clause), scratch);
    w.EndObject();
  }
  w.EndArray();

  Key(w, "diagnostics");
  w.StartArray();
  for (const Diagnostic& d : refs.diagnostics) {
    w.StartObject();
    Key(w, "offset");
    w.Uint64(d.offset);
    Key(w, "message");
    String(w, d.message, scratch);
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
  out.push_back('\n');
}

void AppendTablesJson(const InputName& input, std::string_view result,
                      std::string& out) {
  StringAppender stream(out);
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
  out.push_back('\n');
}

}  // namespace sqltables::cli
