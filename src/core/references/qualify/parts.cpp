// Splits names into parts. A plain name (no quote, blank, comment or
// template) is split at its dots; any other is read with the script's
// lexer, so that blanks and comments around the dots go, and a dot inside
// quotes stays in its part.
#include "references/qualify/parts.h"

#include "references/lexer/lexer.h"
#include "text/ascii.h"

namespace sqltables::qualify {
namespace {

// The bytes that cannot stand in a plain name: blanks, what may open a
// comment, a quote or a template, and the hyphen of my-project.ds.t.
bool IsPlain(std::string_view name) {
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b <= ' ' || b == 0xC2 || c == '-' || c == '/' || c == '#' ||
        c == '{' || c == '"' || c == '`' || c == '[' || c == '\'' ||
        c == '$') {
      return false;
    }
  }
  return true;
}

bool IsTemplate(std::string_view word) {
  return word.find("{{") != std::string_view::npos ||
         word.find("${") != std::string_view::npos;
}

// Appends a quoted identifier's content: quotes removed, a doubled closing
// quote made single; an unclosed one keeps what follows its opening quote.
void AppendUnquoted(std::string_view quoted, std::string& out) {
  const char open = quoted.front();
  const char close = open == '[' ? ']' : open;
  for (std::size_t i = 1; i < quoted.size(); ++i) {
    if (quoted[i] == close) {
      if (i + 1 == quoted.size() || quoted[i + 1] != close) return;  // closed
      ++i;  // a doubled one
    }
    out.push_back(quoted[i]);
  }
}

// BigQuery's `a.b.c`: one quoted identifier, three parts.
void SplitAtDots(std::vector<Part>& parts, std::size_t first,
                 const std::string& text) {
  std::vector<Part> split;
  for (std::size_t i = first; i < parts.size(); ++i) {
    Part p = parts[i];
    const std::string_view bytes(text.data() + p.offset, p.length);
    if (!p.quoted || p.literal || bytes.find('.') == std::string_view::npos) {
      split.push_back(p);
      continue;
    }
    std::size_t start = 0;
    for (;;) {
      const std::size_t dot = bytes.find('.', start);
      const std::size_t end = dot == std::string_view::npos ? bytes.size() : dot;
      Part piece = p;
      piece.offset = p.offset + start;
      piece.length = end - start;
      piece.link = Part::kNoLink;
      split.push_back(piece);
      if (dot == std::string_view::npos) break;
      start = dot + 1;
    }
  }
  parts.resize(first);
  parts.insert(parts.end(), split.begin(), split.end());
}

void SplitPlain(std::string_view name, std::string& text,
                std::vector<Part>& parts) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = name.find('.', start);
    const std::string_view piece = name.substr(start, dot - start);
    Part p;
    p.offset = text.size();
    p.length = piece.size();
    // t@remote: the link begins at its @ (a leading @ is a variable's).
    const std::size_t at = piece.find('@', 1);
    if (at != std::string_view::npos) p.link = at;
    text.append(piece);
    parts.push_back(p);
    if (dot == std::string_view::npos) return;
    start = dot + 1;
  }
}

void SplitLexed(std::string_view name, std::string& text,
                std::vector<Part>& parts) {
  thread_local std::vector<Diagnostic> ignored;
  ignored.clear();
  refs::Lexer lexer(name, ignored);
  lexer.ReadAsName();
  Part part;
  part.offset = text.size();
  bool empty = true;  // nothing of the part read yet
  const auto finish = [&] {
    part.length = text.size() - part.offset;
    parts.push_back(part);
    part = Part();
    part.offset = text.size();
    empty = true;
  };
  for (refs::Token t = lexer.NextNamePart(); t.type != refs::TokenType::kEnd;
       t = lexer.NextNamePart()) {
    const std::string_view bytes = name.substr(t.begin, t.end - t.begin);
    if (t.IsPunct('.')) {
      finish();
      continue;
    }
    if (t.type == refs::TokenType::kQuoted && empty) {
      part.quoted = true;
      AppendUnquoted(bytes, text);
    } else {
      if (t.type == refs::TokenType::kWord) {
        if (IsTemplate(bytes)) part.literal = true;
        const std::size_t at = bytes.find('@', empty ? 1 : 0);
        if (at != std::string_view::npos && part.link == Part::kNoLink) {
          part.link = text.size() - part.offset + at;
        }
      }
      text.append(bytes);
    }
    empty = false;
  }
  finish();
}

}  // namespace

void SplitName(std::string_view name, bool split_quoted_dots,
               std::string& text, std::vector<Part>& parts) {
  const std::size_t first = parts.size();
  if (IsPlain(name)) {
    SplitPlain(name, text, parts);
    return;
  }
  SplitLexed(name, text, parts);
  if (split_quoted_dots) SplitAtDots(parts, first, text);
}

void AppendStringContent(std::string_view literal, std::string& out) {
  const std::size_t quote = literal.find('\'');
  if (quote == std::string_view::npos) {
    out.append(literal);
    return;
  }
  std::string_view body = literal.substr(quote + 1);
  if (!body.empty() && body.back() == '\'') body.remove_suffix(1);
  for (std::size_t i = 0; i < body.size(); ++i) {
    out.push_back(body[i]);
    if (body[i] == '\'' && i + 1 < body.size() && body[i + 1] == '\'') ++i;
  }
}

void SplitReference(const Reference& ref, bool split_quoted_dots,
                    std::string& text, std::vector<Part>& parts) {
  switch (ref.form) {
    case NameForm::kParts:
      SplitName(ref.text, split_quoted_dots, text, parts);
      return;
    case NameForm::kIdentifierString: {
      // The string holds a name as it would be written unquoted (or with
      // quotes of its own): IDENTIFIER('db.Orders').
      thread_local std::string content;
      content.clear();
      AppendStringContent(ref.text, content);
      SplitName(content, split_quoted_dots, text, parts);
      return;
    }
    case NameForm::kString:
    case NameForm::kExpression: {
      Part p;
      p.offset = text.size();
      p.literal = true;
      if (ref.form == NameForm::kString) {
        AppendStringContent(ref.text, text);
      } else {
        text.append(ref.text);
      }
      p.length = text.size() - p.offset;
      parts.push_back(p);
      return;
    }
  }
}

void FoldCase(char* bytes, std::size_t size, Case rule) {
  if (rule == Case::kLower) {
    for (std::size_t i = 0; i < size; ++i) bytes[i] = AsciiLower(bytes[i]);
  } else if (rule == Case::kUpper) {
    for (std::size_t i = 0; i < size; ++i) bytes[i] = AsciiUpper(bytes[i]);
  }
}

void FoldPart(const Part& part, Case rule, Case link_rule, std::string& text) {
  if (part.literal) return;
  char* bytes = text.data() + part.offset;
  if (part.link == Part::kNoLink || part.link >= part.length ||
      link_rule == Case::kWritten) {
    FoldCase(bytes, part.length, rule);
    return;
  }
  FoldCase(bytes, part.link, rule);
  FoldCase(bytes + part.link, part.length - part.link, link_rule);
}

}  // namespace sqltables::qualify
