#include "input.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "blocks/byte_scan.h"
#include "text/text.h"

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

bool Input::NextRun(std::string& statements) {
  // Reads of this size go straight from the file into the string.
  constexpr std::size_t kRead = 1 << 20;
  if (done_) return false;
  statements.swap(pending_);
  pending_.clear();
  for (;;) {
    const std::size_t old = statements.size();
    statements.resize(old + kRead);
    errno = 0;
    const std::size_t got = std::fread(statements.data() + old, 1, kRead, file_);
    statements.resize(old + got);
    if (got == 0) {
      done_ = true;
      if (std::ferror(file_)) {
        error_ = std::strerror(errno ? errno : EIO);
        std::clearerr(file_);
        return false;
      }
      std::clearerr(file_);  // a second "-" reads on from the same stream
      return !statements.empty();
    }
    // The bytes after the last NUL begin the next run; a run without a NUL
    // is part of a long statement, and more is read.
    const void* last_nul = memrchr(statements.data() + old, '\0', got);
    if (last_nul != nullptr) {
      const std::size_t end =
          static_cast<std::size_t>(static_cast<const char*>(last_nul) -
                                   statements.data()) + 1;
      pending_.assign(statements, end);
      statements.resize(end);
      return true;
    }
  }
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
