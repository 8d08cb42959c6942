// Reading statements for the command-line tool.
#ifndef SQLTABLES_CLI_INPUT_H
#define SQLTABLES_CLI_INPUT_H

#include <cstdio>
#include <string>
#include <string_view>

namespace sqltables::cli {

// One input: a file, or standard input for "-". It is read whole as one
// statement, or statement by statement when each statement ends with a NUL
// byte (a last one without NUL counts too; nothing after the last NUL is no
// statement).
class Input {
 public:
  Input(bool nul_separated) : nul_separated_(nul_separated) {}
  ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // Opens `path`; on failure false, with the reason in Error().
  bool Open(const std::string& path);

  // The next statement; false at the end of the input, or when reading
  // failed (Error() then tells why).
  bool Next(std::string& statement);

  // With NUL-ended statements: the next run of whole statements, read in
  // one piece into `statements` (its content replaced), each with its NUL
  // (the last of the input maybe without). False at the end of the input,
  // or when reading failed (Error() then tells why).
  bool NextRun(std::string& statements);

  const std::string& Error() const { return error_; }

 private:
  bool ReadWhole(std::string& statement);
  bool ReadUntilNul(std::string& statement);

  bool nul_separated_;
  std::FILE* file_ = nullptr;
  bool owned_ = false;
  bool done_ = false;
  std::string error_;
  std::string pending_;  // read after the last NUL of the previous run
  char* line_ = nullptr;
  std::size_t line_capacity_ = 0;
};

// Every line break (CR LF, a lone CR, a lone LF) as CR LF.
std::string ToCrLf(std::string_view text);

// Every CR LF as LF.
std::string ToLf(std::string_view text);

}  // namespace sqltables::cli

#endif  // SQLTABLES_CLI_INPUT_H
