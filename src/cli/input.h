// Reading statements for the command-line tool.
#ifndef SQLTABLES_CLI_INPUT_H
#define SQLTABLES_CLI_INPUT_H

#include <string>
#include <string_view>
#include <vector>

namespace sqltables::cli {

// The whole content of `path` ("-" is standard input) in `content`; on
// failure false, with the reason in `error`.
bool ReadWhole(const std::string& path, std::string& content,
               std::string& error);

// The statements of a NUL-separated batch: each NUL ends one; text after the
// last NUL is one more, an empty tail is none.
std::vector<std::string_view> SplitAtNul(std::string_view batch);

// Every line break (CR LF, a lone CR, a lone LF) as CR LF.
std::string ToCrLf(std::string_view text);

// Every CR LF as LF.
std::string ToLf(std::string_view text);

}  // namespace sqltables::cli

#endif  // SQLTABLES_CLI_INPUT_H
