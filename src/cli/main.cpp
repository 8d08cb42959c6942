// gettables: the tables that SQL select statements read, from files or
// standard input.
#include <CLI/CLI.hpp>

#include <chrono>
#include <csignal>
#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "text/ascii.h"
#include "text/elapsed_time.h"
#include "text/utf8.h"
#include "input.h"
#include "json_output.h"
#include "ordered_runner.h"
#include "references/qualified_names.h"
#include "references/references.h"
#include "uGetTables.h"

namespace {

using sqltables::cli::Input;
using sqltables::cli::OrderedRunner;
using sqltables::cli::ToCrLf;
using sqltables::cli::ToLf;

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

struct Options {
  std::vector<std::string> files;
  bool raw = false;
  bool null_separated = false;
  bool all = false;   // every table reference, not the FROM list
  bool json = false;
  int repeat = 1;
  bool timed = false;
  unsigned jobs = 0;  // threads; 0 for one per processor
  // With --all: the dialect and defaults that qualify the names.
  sqltables::NameOptions names;
  std::string database, schema;
  bool qualify = false;  // any of them given: --all prints qualified names
};

void Write(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

// Runs `extract` once, or with --repeat N times and reports the time on
// standard error as "N x WHAT - time:mm:ss.zzz".
template <typename Extraction>
void Timed(const Options& options, const char* what, Extraction extract) {
  if (!options.timed) {
    extract();
    return;
  }
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < options.repeat; ++i) extract();
  const auto elapsed =
      std::chrono::round<std::chrono::milliseconds>(Clock::now() - start);
  std::fprintf(stderr, "%d x %s - time:%s\n", options.repeat, what,
               sqltables::FormatElapsed(elapsed.count()).c_str());
}

// Sets `result` to the table list of `statement`.
void Extract(std::string_view statement, const Options& options,
             std::string& result) {
  Timed(options, "GetTables",
        [&] { sqltables::GetTables(statement, 0, result); });
}

// A script from which --all takes the results as they are found, and
// --all --json makes its line as it writes it: one this large may hold,
// or give, many times its size.
constexpr std::size_t kStreamedScript = 1 << 20;

// Appends the table references of `script` to `out`, as text lines or one
// JSON line.
void AppendReferences(std::string_view script, const Options& options,
                      const sqltables::cli::InputName& name, std::string& out) {
  // Reused across a batch.
  thread_local sqltables::ScriptReferences refs;
  thread_local sqltables::QualifiedNames qualified;
  if (!options.json && !options.timed && script.size() >= kStreamedScript) {
    sqltables::cli::AppendReferenceLinesHandedOut(
        script, options.qualify ? &options.names : nullptr, out);
    return;
  }
  Timed(options, "FindReferences",
        [&] { sqltables::FindReferences(script, refs); });
  if (options.json || options.qualify) {
    sqltables::QualifyNames(script, refs, options.names, qualified);
  }
  if (options.json) {
    sqltables::cli::AppendReferencesJson(name, refs, qualified, out);
  } else {
    sqltables::cli::AppendReferenceLines(
        refs, options.qualify ? &qualified : nullptr, out);
  }
}

// Appends the output for one statement to `out`. Runs on any thread.
void AppendResult(std::string_view statement, const Options& options,
                  const sqltables::cli::InputName& name, std::string& out) {
  // Reused: a batch allocates nothing per statement.
  thread_local std::string result;
  if (options.all) {
    AppendReferences(statement, options, name, out);
    if (options.null_separated && !options.json) out += '\0';
    return;
  }
  if (options.json) {
    Extract(options.raw ? statement : std::string_view(ToCrLf(statement)),
            options, result);
    // JSON strings hold characters: none cut in half by the limits.
    sqltables::DropCutCharacters(result);
    sqltables::cli::AppendTablesJson(name, result, out);
    return;
  }
  if (options.raw) {
    Extract(statement, options, result);
    out += result;
  } else {
    Extract(ToCrLf(statement), options, result);
    out += ToLf(result);
  }
  if (options.null_separated) out += '\0';
}

// The --all --json line of a large script, written as it is made. Runs on
// the thread that writes, in the input's place among the outputs.
void StreamReferencesJson(std::string_view script, const Options& options,
                          std::string_view path,
                          const std::function<void(const std::string&)>& report) {
  try {
    sqltables::cli::WriteReferencesJson(script, {path, -1}, options.names, Write);
  } catch (const std::bad_alloc&) {
    report(std::string(path) + ": " + std::strerror(ENOMEM));
  }
}

// The threads to extract on: timed extraction runs on one, so that the
// times reported are those of one statement at a time.
unsigned ThreadsFor(const Options& options) {
  if (options.timed) return 1;
  return options.jobs > 0 ? options.jobs : sqltables::cli::ProcessorCount();
}

// Processes every input; returns false when one could not be read.
bool ProcessFiles(const Options& options) {
  // Several inputs get "==> FILE <==" headers, as head(1) writes them;
  // NUL-separated output stays a plain stream of results.
  const bool headers =
      options.files.size() > 1 && !options.null_separated && !options.json;
  bool all_read = true;
  bool first = true;
  std::string statement;
  // Messages go out at their place among the results.
  const std::function<void(const std::string&)> report =
      [&all_read](const std::string& message) {
        std::fflush(stdout);
        std::fprintf(stderr, "gettables: %s\n", message.c_str());
        all_read = false;
      };
  OrderedRunner runner(
      ThreadsFor(options),
      [&options](const OrderedRunner::Record& record, std::string& out) {
        try {
          AppendResult(record.bytes, options, {record.source, record.index},
                       out);
        } catch (const std::bad_alloc&) {
          // Told as an input that could not be read is: its name (and its
          // record's index with -0), and why.
          throw std::runtime_error(
              std::string(record.source) +
              (record.index >= 0 ? ": record " + std::to_string(record.index)
                                 : std::string()) +
              ": " + std::strerror(ENOMEM));
        }
      },
      Write,
      [&report](std::uint64_t, const char* what) { report(what); });
  for (const std::string& path : options.files) {
    Input input(options.null_separated);
    long record = 0;
    std::string error;
    try {
      if (!input.Open(path)) {
        // told below
      } else if (options.null_separated) {
        // Read in runs of statements, which the threads split.
        while (input.NextRun(statement)) {
          record += runner.AddRun(statement, path, record);
        }
      } else {
        while (input.Next(statement)) {
          if (headers) {
            const std::string name = path == "-" ? "standard input" : path;
            runner.AddInOrder([header = (first ? "==> " : "\n==> ") + name +
                                        " <==\n"] { Write(header); });
          }
          first = false;
          if (options.all && options.json && !options.timed &&
              statement.size() >= kStreamedScript) {
            runner.AddInOrder([&options, &report, source = std::string_view(path),
                               script = std::move(statement)] {
              StreamReferencesJson(script, options, source, report);
            });
          } else {
            runner.Add(statement, path, -1);
          }
        }
      }
      error = input.Error();
    } catch (const std::bad_alloc&) {
      // A statement larger than the memory the process may have: its
      // buffer is given back, so that the message and the other inputs
      // can still be handled.
      std::string().swap(statement);
      error = std::strerror(ENOMEM);
    }
    if (!error.empty()) {
      runner.AddInOrder(
          [&report, message = path + ": " + error] { report(message); });
    }
  }
  runner.Finish();
  return all_read;
}

// Flushes standard output; false (with a message) when the bytes were lost.
bool FinishOutput() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "gettables: write error: %s\n", std::strerror(errno));
    return false;
  }
  return true;
}

// A check that a value is written in decimal digits, so that "-j x" says
// what is wrong with it before the range is checked.
CLI::Validator WholeNumber() {
  return CLI::Validator(
      [](std::string& value) -> std::string {
        const bool digits =
            !value.empty() && value.find_first_not_of("0123456789") ==
                                  std::string::npos;
        return digits ? "" : value + " is not a whole number";
      },
      "");
}

// The names joined by ", " in lines of at most `width` bytes.
std::string Wrapped(const std::vector<std::string_view>& names, std::size_t width) {
  std::string text, line;
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string word(names[i]);
    if (i + 1 < names.size()) word += ',';
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      text += line + '\n';
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  return text + line;
}

// A check that a value is one of `names`, which lists them when it is not.
CLI::Validator OneOf(const std::vector<std::string_view>& names,
                     const char* what) {
  return CLI::Validator(
      [names, what](std::string& value) -> std::string {
        for (const std::string_view name : names) {
          if (sqltables::EqualsIgnoringAsciiCase(value, name)) return "";
        }
        return "unknown " + std::string(what) + " '" + value +
               "'; known: " + sqltables::ListOfNames(names);
      },
      "");
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  CLI::App app(
      "List the tables that the FROM clause of each SQL select statement "
      "reads,\none per line.\n",
      "gettables");
  app.footer(
      "Each FILE holds one statement (with --all, a script); with no FILE, or "
      "when\nFILE is -, standard input is read. By default the input's line "
      "breaks (LF, CR\nLF, a lone CR) become CR LF before the extraction and "
      "the result is\nwritten with LF; --all reads the bytes as they are.\n\nExit status: 0 on success, 1 when an input could "
      "not be read or the\noutput could not be written, 2 on bad usage; "
      "a reader of the output that\ngoes away ends the tool by SIGPIPE "
      "(141 in the shell).");
  app.add_option("FILE", options.files, "Input files (default: -)")
      ->type_name("");
  app.add_flag("--raw", options.raw,
               "Pass the bytes unchanged; write the result\n"
               "byte for byte, CR LF line ends included");
  app.add_flag("-0,--null", options.null_separated,
               "Each statement ends with a NUL byte; so\n"
               "does each result written");
  app.add_flag("--all", options.all,
               "Every table the script reads or writes, in\n"
               "any clause: one line per distinct role and\n"
               "name, as ROLE<TAB>NAME");
  app.add_flag("--json", options.json,
               "Write one JSON object per input (JSON Lines);\n"
               "with --all: statements, references with\n"
               "their role, kind, parts, offsets and clause,\n"
               "and diagnostics");
  app.add_option("--repeat", options.repeat,
                 "Extract N times per statement (with --all,\n"
                 "find the references N times), write the\n"
                 "result once, report the time on stderr")
      ->type_name("N")
      ->check(WholeNumber())
      ->check(CLI::Range(1, INT_MAX).description(""));
  app.add_option("-j,--jobs", options.jobs,
                 "Extract on N threads, 1 to 1024 (default:\n"
                 "one per processor); the output stays in order")
      ->type_name("N")
      ->check(WholeNumber())
      ->check(CLI::Range(1, 1024).description(""));
  std::string dialect, fold;
  app.add_option("--dialect", dialect,
                 "With --all: qualify names as dialect D does:\n" +
                     Wrapped(sqltables::DialectNames(), 44))
      ->type_name("D")
      ->check(OneOf(sqltables::DialectNames(), "dialect"));
  app.add_option("--database", options.database,
                 "With --all: the database (catalog, project)\n"
                 "in force when the script begins")
      ->type_name("NAME");
  app.add_option("--schema", options.schema,
                 "With --all: the schema (dataset) in force\n"
                 "when the script begins")
      ->type_name("NAME");
  app.add_option("--fold", fold,
                 "With --all: fold every part of a name to F\n"
                 "(" + sqltables::ListOfNames(sqltables::FoldNames()) +
                     "), quoted or not,\nwhatever the dialect")
      ->type_name("F")
      ->check(OneOf(sqltables::FoldNames(), "fold"));
  bool version = false;
  app.add_flag("--version", version, "Print the version and exit");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr,
                 "gettables: %s\nUsage: gettables [OPTIONS] [FILE...]\n"
                 "Try 'gettables --help' for more information.\n",
                 e.what());
    return kExitUsage;
  }
  if (version) {
    std::printf("gettables %s\n", SQLTABLES_VERSION);
    return kExitOk;
  }
  options.timed = app.count("--repeat") > 0;
  if (!dialect.empty()) sqltables::ParseDialect(dialect, options.names.dialect);
  if (!fold.empty()) sqltables::ParseFold(fold, options.names.fold);
  options.names.database = options.database;
  options.names.schema = options.schema;
  options.qualify = app.count("--dialect") + app.count("--database") +
                        app.count("--schema") + app.count("--fold") > 0;
  if (options.qualify && !options.all) {
    std::fprintf(stderr,
                 "gettables: --dialect, --database, --schema and --fold "
                 "qualify the names of --all\n"
                 "Try 'gettables --help' for more information.\n");
    return kExitUsage;
  }
  if (options.files.empty()) options.files.push_back("-");

  // A reader that has gone ends the tool quietly, as it ends other filters,
  // even where the parent ignored the signal.
  std::signal(SIGPIPE, SIG_DFL);
  std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
  const bool all_read = ProcessFiles(options);
  const bool written = FinishOutput();
  return all_read && written ? kExitOk : kExitFailure;
}
