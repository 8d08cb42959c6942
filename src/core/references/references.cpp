#include "references/references.h"

#include <array>

#include "references/lexer/lexer.h"
#include "references/scanner/scanner.h"
#include "text/text.h"

namespace sqltables {

void FindReferences(std::string_view script, ScriptReferences& out) {
  FindReferences(script, out, nullptr, nullptr);
}

void FindReferences(std::string_view script, ScriptReferences& out,
                    ContinueReading keep_going, void* context) {
  out.references.clear();
  out.statements.clear();
  out.ctes.clear();
  out.diagnostics.clear();
  // Kept on each thread from script to script: a short script then costs
  // no allocation for them.
  thread_local refs::ScannerStacks stacks;
  refs::Scanner scanner(script, out, stacks);
  if (keep_going != nullptr) scanner.StopWhen(keep_going, context);
  scanner.Run();
  stacks.ReleaseLarge();
}

void FindReferences(std::string_view script, ReferenceSink& sink) {
  // The results not yet handed out, and the stacks, kept on each thread
  // as above; a sink that reads another script meanwhile gets its own.
  thread_local ScriptReferences kept_window;
  thread_local refs::ScannerStacks kept_stacks;
  thread_local bool in_use = false;
  ScriptReferences own_window;
  refs::ScannerStacks own_stacks;
  const bool nested = in_use;
  ScriptReferences& window = nested ? own_window : kept_window;
  refs::ScannerStacks& stacks = nested ? own_stacks : kept_stacks;
  in_use = true;
  struct Release {
    bool nested;
    bool& in_use;
    ~Release() {
      if (!nested) in_use = false;
    }
  } release{nested, in_use};
  window.references.clear();
  window.statements.clear();
  window.ctes.clear();
  window.diagnostics.clear();
  refs::Scanner scanner(script, window, stacks);
  scanner.HandTo(sink);
  scanner.Run();
  stacks.ReleaseLarge();
  // A statement of a large script may have held many at once.
  if (window.references.capacity() > 4096) ScriptReferences().references.swap(window.references);
  if (window.diagnostics.capacity() > 4096) ScriptReferences().diagnostics.swap(window.diagnostics);
}

ScriptReferences FindReferences(std::string_view script) {
  ScriptReferences out;
  FindReferences(script, out);
  return out;
}

std::string_view RoleName(RefRole role) {
  switch (role) {
    case RefRole::kRead: return "read";
    case RefRole::kWrite: return "write";
    case RefRole::kDdl: return "ddl";
  }
  return "read";
}

std::string_view KindName(RefKind kind) {
  switch (kind) {
    case RefKind::kTable: return "table";
    case RefKind::kCte: return "cte";
    case RefKind::kFunction: return "function";
    case RefKind::kVariable: return "variable";
    case RefKind::kPath: return "path";
    case RefKind::kLocation: return "location";
  }
  return "table";
}

std::string_view ClauseName(RefClause clause) {
  static constexpr std::string_view kNames[] = {
      "from", "join", "where", "select", "having", "on",
      "with", "into", "using", "set", "values", "other"};
  // The enum value is the index, so the names must stand in the order of RefClause and a new
  // clause needs a name at the same place.
  return kNames[static_cast<int>(clause)];
}

namespace {

// The bytes that may stand in a plain name: not a blank, nor what may open
// a comment, a quote or a template.
constexpr std::array<bool, 256> MakePlainBytes() {
  std::array<bool, 256> plain{};
  for (int c = '!'; c < 256; ++c) plain[c] = true;
  // 0xC2 leads the two-byte UTF-8 characters U+0080 to U+00BF, among them the no-break space, so a
  // name holding it takes the slow path through the lexer.
  for (int c : {int{'-'}, int{'/'}, int{'#'}, int{'{'}, 0xC2, int{'"'}, int{'`'},
                int{'['}, int{'\''}, int{'$'}}) {
    plain[c] = false;
  }
  return plain;
}
constexpr std::array<bool, 256> kPlainBytes = MakePlainBytes();

constexpr std::array<bool, 256> MakePlainAsciiBytes() {
  std::array<bool, 256> plain = kPlainBytes;
  for (int c = 0x7F; c < 256; ++c) plain[c] = false;
  plain['\\'] = false;
  return plain;
}
constexpr std::array<bool, 256> kPlainAsciiBytes = MakePlainAsciiBytes();

// True when every byte of `text` is one that `allowed` marks.
bool AllBytesIn(std::string_view text, const std::array<bool, 256>& allowed) {
  for (const char c : text) {
    if (!allowed[static_cast<unsigned char>(c)]) return false;
  }
  return true;
}

// True when the name is its parts and dots alone: no blank or comment can
// stand in it, and no quote needs removing.
bool IsPlainName(std::string_view text) { return AllBytesIn(text, kPlainBytes); }

}  // namespace

bool IsPlainName(const Reference& ref) {
  return ref.form == NameForm::kParts && IsPlainName(ref.text);
}

bool IsPlainAsciiName(const Reference& ref) {
  return ref.form == NameForm::kParts && AllBytesIn(ref.text, kPlainAsciiBytes);
}

void AppendDisplayName(const Reference& ref, std::string& out) {
  if (ref.form != NameForm::kParts || IsPlainName(ref.text)) {
    out.append(ref.text);
    return;
  }
  // The tokens appended where they go: a name of megabytes is not made
  // twice.
  std::vector<Diagnostic> ignored;
  refs::Lexer lexer(ref.text, ignored);
  lexer.ReadAsName();
  ReserveRoom(out, ref.text.size());
  for (refs::Token t = lexer.NextNamePart(); t.type != refs::TokenType::kEnd;
       t = lexer.NextNamePart()) {
    out.append(ref.text.substr(t.begin, t.end - t.begin));
  }
}

std::string DisplayName(const Reference& ref) {
  std::string name;
  AppendDisplayName(ref, name);
  return name;
}

namespace {

// The content of a quoted part or string: quotes removed, doubled ones
// made single; one left unclosed keeps its bytes but not its quote.
std::string Unquote(std::string_view part) {
  if (part.empty()) return std::string(part);
  const char open = part.front();
  const char close = open == '[' ? ']' : open;
  if (open != '"' && open != '`' && open != '[' && open != '\'') return std::string(part);
  std::string out;
  out.reserve(part.size());
  for (std::size_t i = 1; i < part.size(); ++i) {
    if (part[i] == close) {
      if (i + 1 < part.size() && part[i + 1] == close) {
        out.push_back(close);
        ++i;
        continue;
      }
      // Closed: what follows (none, in a part the lexer made) is kept.
      out.append(part.substr(i + 1));
      return out;
    }
    out.push_back(part[i]);
  }
  return out;
}

// A string's content, without a prefix such as N or E.
std::string StringContent(std::string_view literal) {
  const std::size_t quote = literal.find('\'');
  if (quote == std::string_view::npos) return std::string(literal);
  std::string_view body = literal.substr(quote);
  if (body.size() < 2 || body.back() != '\'') {
    return std::string(body.substr(1));  // unclosed
  }
  return Unquote(body);
}


// Gives `each` the name's parts in order.
template <typename Each>
void VisitNameParts(const Reference& ref, Each&& each) {
  if (ref.form == NameForm::kExpression) {
    each(ref.text);
    return;
  }
  if (ref.form == NameForm::kString) {
    each(StringContent(ref.text));
    return;
  }
  if (ref.form == NameForm::kIdentifierString) {
    const std::string content = StringContent(ref.text);
    std::size_t start = 0;
    for (;;) {
      const std::size_t dot = content.find('.', start);
      each(std::string_view(content).substr(start, dot - start));
      if (dot == std::string::npos) break;
      start = dot + 1;
    }
    return;
  }
  if (IsPlainName(ref.text)) {
    std::size_t start = 0;
    for (;;) {
      const std::size_t dot = ref.text.find('.', start);
      each(ref.text.substr(start, dot - start));
      if (dot == std::string_view::npos) return;
      start = dot + 1;
    }
  }
  std::vector<Diagnostic> ignored;
  refs::Lexer lexer(ref.text, ignored);
  lexer.ReadAsName();
  std::string part;
  bool after_dot = true;
  for (refs::Token t = lexer.NextNamePart(); t.type != refs::TokenType::kEnd;
       t = lexer.NextNamePart()) {
    const std::string_view text = ref.text.substr(t.begin, t.end - t.begin);
    if (t.IsPunct('.')) {
      each(std::string_view(part));
      part.clear();
      after_dot = true;
      continue;
    }
    if (t.type == refs::TokenType::kQuoted && after_dot) {
      part = Unquote(text);
    } else {
      part.append(text);
    }
    after_dot = false;
  }
  each(std::string_view(part));
}

}  // namespace

void AppendNameParts(const Reference& ref, std::vector<std::string>& parts) {
  VisitNameParts(ref, [&parts](std::string_view part) { parts.emplace_back(part); });
}

void ForEachNamePart(const Reference& ref, void (*each)(void* context, std::string_view part),
                     void* context) {
  VisitNameParts(ref, [each, context](std::string_view part) { each(context, part); });
}

}  // namespace sqltables
