#include "input.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "text.h"

namespace sqltables::cli {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

bool ReadStream(std::FILE* f, std::string& content, std::string& error) {
  char buffer[1 << 16];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    content.append(buffer, got);
  }
  if (std::ferror(f)) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

bool ReadWhole(const std::string& path, std::string& content,
               std::string& error) {
  content.clear();
  if (path == "-") {
    const bool ok = ReadStream(stdin, content, error);
    std::clearerr(stdin);  // a second "-" reads on from the same stream
    return ok;
  }
  errno = 0;
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  if (!f) {
    error = std::strerror(errno);
    return false;
  }
  return ReadStream(f.get(), content, error);
}

std::vector<std::string_view> SplitAtNul(std::string_view batch) {
  std::vector<std::string_view> statements;
  std::size_t begin = 0;
  while (begin < batch.size()) {
    std::size_t end = batch.find('\0', begin);
    if (end == std::string_view::npos) end = batch.size();
    statements.push_back(batch.substr(begin, end - begin));
    begin = end + 1;
  }
  return statements;
}

std::string ToCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      out += kCrLf;
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += c;
    }
  }
  return out;
}

std::string ToLf(std::string_view text) { return ReplaceAll(text, kCrLf, "\n"); }

}  // namespace sqltables::cli
