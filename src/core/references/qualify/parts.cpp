// Splits names into parts. A plain name (no quote, blank, comment or
// template) is split at its dots; any other is read with the script's
// lexer, so that blanks and comments around the dots go, and a dot inside
// quotes stays in its part.
#include "references/qualify/parts.h"

#include "references/lexer/lexer.h"
#include "text/ascii.h"
#include "text/text.h"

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
  ReserveRoom(out, quoted.size());
  for (std::size_t i = 1; i < quoted.size(); ++i) {
    if (quoted[i] == close) {
      if (i + 1 == quoted.size() || quoted[i + 1] != close) return;  // closed
      ++i;  // a doubled one
    }
    out.push_back(quoted[i]);
  }
}

// Appends the part of a plain name that begins at `from` to `text`, and
// describes it in `part`; returns where the next part begins, or npos
// after the last.
std::size_t SplitPlainPart(std::string_view name, std::size_t from, std::string& text,
                           Part& part) {
  part = Part();
  // The dot that ends the part and its link's @ (t@remote; a leading @ is
  // a variable's), found in one reading: a part is short, and a search
  // for each costs more than the bytes.
  std::size_t dot = from;
  for (; dot < name.size() && name[dot] != '.'; ++dot) {
    if (name[dot] == '@' && dot > from && part.link == Part::kNoLink) part.link = dot - from;
  }
  part.offset = text.size();
  part.length = dot - from;
  text.append(name.substr(from, dot - from));
  return dot == name.size() ? std::string_view::npos : dot + 1;
}

}  // namespace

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

PartSplitter::PartSplitter(const Reference& ref, bool split_quoted_dots)
    : ref_(ref), split_quoted_dots_(split_quoted_dots) {
  switch (ref.form) {
    case NameForm::kParts:
      StartName(ref.text);
      return;
    case NameForm::kIdentifierString:
      // The string holds a name as it would be written unquoted (or with
      // quotes of its own): IDENTIFIER('db.Orders').
      AppendStringContent(ref.text, content_);
      StartName(content_);
      return;
    case NameForm::kString:
    case NameForm::kExpression:
      mode_ = Mode::kOne;
      return;
  }
}

void PartSplitter::StartName(std::string_view name) {
  name_ = name;
  if (IsPlain(name)) {
    mode_ = Mode::kPlain;
    return;
  }
  mode_ = Mode::kLexed;
  lexer_.emplace(name, ignored_);
  lexer_->ReadAsName();
}

bool PartSplitter::Next(std::string& text, Part& part) {
  switch (mode_) {
    case Mode::kOne:
      part = Part();
      part.offset = text.size();
      part.literal = true;
      if (ref_.form == NameForm::kString) {
        AppendStringContent(ref_.text, text);
      } else {
        text.append(ref_.text);
      }
      part.length = text.size() - part.offset;
      mode_ = Mode::kDone;
      return true;
    case Mode::kPlain:
      return NextPlain(text, part);
    case Mode::kLexed:
      return NextPiece(text, part) || NextLexed(text, part);
    case Mode::kDone:
      return NextPiece(text, part);
  }
  return false;
}

bool PartSplitter::NextPlain(std::string& text, Part& part) {
  pos_ = SplitPlainPart(name_, pos_, text, part);
  if (pos_ == std::string_view::npos) mode_ = Mode::kDone;
  return true;
}

bool PartSplitter::NextLexed(std::string& text, Part& part) {
  // Where the dialect splits quoted parts at their dots, a part is read
  // apart first: it may be pieces, which go to `text` one by one.
  std::string& out = split_quoted_dots_ ? quoted_ : text;
  if (split_quoted_dots_) quoted_.clear();
  const std::size_t begin = out.size();
  part = Part();
  bool empty = true;  // nothing of the part read yet
  refs::Token t = lexer_->NextNamePart();
  for (; t.type != refs::TokenType::kEnd && !t.IsPunct('.'); t = lexer_->NextNamePart()) {
    const std::string_view bytes = name_.substr(t.begin, t.end - t.begin);
    if (t.type == refs::TokenType::kQuoted && empty) {
      part.quoted = true;
      AppendUnquoted(bytes, out);
    } else {
      if (t.type == refs::TokenType::kWord) {
        if (IsTemplate(bytes)) part.literal = true;
        const std::size_t at = bytes.find('@', empty ? 1 : 0);
        if (at != std::string_view::npos && part.link == Part::kNoLink) {
          part.link = out.size() - begin + at;
        }
      }
      out.append(bytes);
    }
    empty = false;
  }
  if (t.type == refs::TokenType::kEnd) mode_ = Mode::kDone;
  part.length = out.size() - begin;
  part.offset = begin;
  if (!split_quoted_dots_) return true;
  if (!part.quoted || part.literal || quoted_.find('.') == std::string::npos) {
    part.offset = text.size();
    text.append(quoted_);
    return true;
  }
  // Its pieces come from here on, the first now.
  quoted_part_ = part;
  quoted_part_.link = Part::kNoLink;
  piece_ = 0;
  return NextPiece(text, part);
}

bool PartSplitter::NextPiece(std::string& text, Part& part) {
  if (piece_ == std::string::npos) return false;
  const std::size_t dot = quoted_.find('.', piece_);
  const std::size_t end = dot == std::string::npos ? quoted_.size() : dot;
  part = quoted_part_;
  part.offset = text.size();
  part.length = end - piece_;
  text.append(quoted_, piece_, end - piece_);
  piece_ = dot == std::string::npos ? std::string::npos : dot + 1;
  return true;
}

void SplitReference(const Reference& ref, bool split_quoted_dots,
                    std::string& text, std::vector<Part>& parts) {
  // The common case, a plain name, needs no splitter's state.
  if (ref.form == NameForm::kParts && IsPlain(ref.text)) {
    Part part;
    for (std::size_t from = 0; from != std::string_view::npos; parts.push_back(part)) {
      from = SplitPlainPart(ref.text, from, text, part);
    }
    return;
  }
  PartSplitter splitter(ref, split_quoted_dots);
  Part part;
  while (splitter.Next(text, part)) parts.push_back(part);
}

std::size_t MostParts(const Reference& ref) {
  std::size_t dots = 0;
  for (const char c : ref.text) dots += c == '.';
  return dots + 1;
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
