#include "input.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "byte_scan.h"
#include "text.h"

namespace sqltables::cli {

Input::~Input() {
  std::free(line_);
  if (owned_) std::fclose(file_);
}

bool Input::Open(const std::string& path) {
  if (path == "-") {
    file_ = stdin;
    return true;
  }
  errno = 0;
  file_ = std::fopen(path.c_str(), "rb");
  if (!file_) {
    error_ = std::strerror(errno);
    return false;
  }
  owned_ = true;
  // Large reads: a batch of statements costs fewer system calls.
  std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
  return true;
}

bool Input::Next(std::string& statement) {
  if (done_) return false;
  return nul_separated_ ? ReadUntilNul(statement) : ReadWhole(statement);
}

bool Input::ReadWhole(std::string& statement) {
  done_ = true;
  statement.clear();
  struct stat info;
  if (fstat(fileno(file_), &info) == 0 && S_ISREG(info.st_mode)) {
    statement.reserve(static_cast<std::size_t>(info.st_size));
  }
  char buffer[1 << 16];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file_)) > 0) {
    statement.append(buffer, got);
  }
  if (std::ferror(file_)) {
    error_ = std::strerror(errno);
    std::clearerr(file_);
    return false;
  }
  std::clearerr(file_);  // a second "-" reads on from the same stream
  return true;
}

bool Input::ReadUntilNul(std::string& statement) {
  errno = 0;
  const ssize_t got = getdelim(&line_, &line_capacity_, '\0', file_);
  if (got < 0) {
    done_ = true;
    if (std::ferror(file_)) error_ = std::strerror(errno ? errno : EIO);
    std::clearerr(file_);
    return false;
  }
  std::size_t size = static_cast<std::size_t>(got);
  if (size > 0 && line_[size - 1] == '\0') --size;
  statement.assign(line_, size);
  return true;
}

std::string ToCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  std::size_t begin = 0;
  for (std::size_t i = FindEither(text, 0, '\r', '\n'); i < text.size();
       i = FindEither(text, begin, '\r', '\n')) {
    out.append(text.substr(begin, i - begin)).append(kCrLf);
    begin = i + (text.compare(i, 2, kCrLf) == 0 ? 2 : 1);
  }
  out.append(text.substr(begin));
  return out;
}

std::string ToLf(std::string_view text) { return ReplaceAll(text, kCrLf, "\n"); }

}  // namespace sqltables::cli
