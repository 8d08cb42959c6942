// The corpus of real statements in bench/corpus/, for benchmarks and tests.
#ifndef SQLTABLES_BENCH_CORPUS_H
#define SQLTABLES_BENCH_CORPUS_H

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace sqltables::corpus {

struct Statement {
  std::string file;
  std::string text;  // as stored: LF line ends
  std::string crlf;  // with CR LF line ends, as the window holds text
};

// Every .sql file of `dir`, in the order of their names.
inline std::vector<Statement> Read(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() == ".sql") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  std::vector<Statement> statements;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    Statement statement{file.filename().string(), text.str(), {}};
    for (char c : statement.text) {
      if (c == '\n') statement.crlf += '\r';
      statement.crlf += c;
    }
    statements.push_back(std::move(statement));
  }
  return statements;
}

}  // namespace sqltables::corpus

#endif  // SQLTABLES_BENCH_CORPUS_H
