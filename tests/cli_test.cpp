// The command-line tool, run as a process.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "sample_statement.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using sqltables::testing::kSampleStatement;
using sqltables::testing::kSampleTables;

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

class GettablesTool : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("gettables_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string WriteFile(const std::string& name, std::string_view content) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary)
        .write(content.data(), static_cast<std::streamsize>(content.size()));
    return path.string();
  }

  static std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
  }

  // Runs gettables with `args` (shell words) on `input`; `out` may name
  // another place for standard output.
  RunResult Run(const std::string& args, std::string_view input = "",
                const std::string& out = "") {
    const std::string in = WriteFile("stdin", input);
    const fs::path out_path = out.empty() ? dir_ / "stdout" : fs::path(out);
    const std::string limit =
        memory_limit_kb_ > 0 ? "ulimit -v " + std::to_string(memory_limit_kb_) + " && "
                             : "";
    const std::string command = limit + "cd '" + dir_.string() + "' && " +
                                wrapper_ + " '" GETTABLES_PATH "' " + args + " <'" + in + "' >'" +
                                out_path.string() + "' 2>'" +
                                (dir_ / "stderr").string() + "'";
    const int raw = std::system(command.c_str());
    RunResult result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    if (out.empty()) result.out = ReadFile(out_path);
    result.err = ReadFile(dir_ / "stderr");
    LogJson(args, result);
    return result;
  }

  // With SQLTABLES_JSON_LOG set, the JSON lines of every run are appended
  // to that file, where the schemas' test checks each of them (but for the
  // many megabytes of a large script's, whose shape smaller lines show).
  static void LogJson(const std::string& args, const RunResult& result) {
    const char* log = std::getenv("SQLTABLES_JSON_LOG");
    if (log == nullptr || args.find("--json") == std::string::npos ||
        result.status != 0 || result.out.size() > (1 << 20)) {
      return;
    }
    std::ofstream(log, std::ios::binary | std::ios::app) << result.out;
  }

  fs::path dir_;
  long memory_limit_kb_ = 0;  // the address space Run allows, when set
  std::string wrapper_;       // shell words Run puts before the tool
};

std::string ToLf(std::string_view text) {
  std::string lf;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!text.substr(i).starts_with("\r\n")) lf.push_back(text[i]);
  }
  return lf;
}

// True when `text` has the shape of `pattern`, in which each "9" stands
// for any digit and every other byte for itself.
bool MatchesDigits(std::string_view text, std::string_view pattern) {
  if (text.size() != pattern.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (pattern[i] == '9' ? !digit : text[i] != pattern[i]) return false;
  }
  return true;
}

TEST_F(GettablesTool, RawWritesTheExactResult) {
  const RunResult r = Run("--raw", kSampleStatement);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kSampleTables);
  EXPECT_EQ(r.err, "");
}

TEST_F(GettablesTool, TextModeReadsAnyLineBreakAndWritesLf) {
  const std::string lf = ToLf(kSampleStatement);
  EXPECT_EQ(Run("", lf).out, ToLf(kSampleTables));
  EXPECT_EQ(Run("-", kSampleStatement).out, ToLf(kSampleTables));
  // Every break becomes a CR LF, which reads as a blank.
  EXPECT_EQ(Run("", "select a\nfrom t1\rt2").out, "t1 t2\n");
  // Raw passes lone breaks on: an LF is no blank before "from", and a lone
  // CR ends an item.
  EXPECT_EQ(Run("--raw", "select a\nfrom t").out, "");
  EXPECT_EQ(Run("--raw", "select * from t1\rt2").out, "t1\r\nt2\r\n");
}

TEST_F(GettablesTool, NullSeparatedBatch) {
  const std::string batch("select * from a\0update b\0select * from c, d", 44);
  EXPECT_EQ(Run("-0 --raw", batch).out,
            std::string("a\r\n\0\0c\r\nd\r\n\0", 12));
  EXPECT_EQ(Run("--null", batch + '\0').out, std::string("a\n\0\0c\nd\n\0", 10));
  EXPECT_EQ(Run("-0", "").out, "");
  EXPECT_EQ(Run("-0", std::string_view("\0", 1)).out, std::string(1, '\0'));
}

TEST_F(GettablesTool, AllListsEveryTableOnceWithItsRole) {
  const RunResult r = Run(
      "--all",
      "with s as (select * from staging.orders)\n"
      "insert into report.daily select * from s join customers c on c.id = s.cid\n"
      "  where c.region in (select region from regions);\n"
      "select * from customers -- read again: listed once\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "read\tstaging.orders\nwrite\treport.daily\nread\tcustomers\n"
            "read\tregions\n");
  // Any text is SQL to it: no table, no error.
  const RunResult junk = Run("--all", std::string("\xff\0(((\"'", 7));
  EXPECT_EQ(junk.status, 0);
  EXPECT_EQ(junk.out, "");
}

TEST_F(GettablesTool, AllJsonGivesOneObjectPerRecord) {
  const std::string batch("select * from \"a\xff\" x\0update t set v = 1 where '", 48);
  const RunResult r = Run("--all --json -0", batch);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(
      r.out,
      "{\"input\":\"-\",\"record\":0,\"statements\":[{\"offset\":0,\"length\":"
      "20,\"kind\":\"select\",\"ctes\":[],\"database\":null,\"schema\":null}],"
      "\"references\":[{\"statement\":0,"
      "\"role\":\"read\",\"kind\":\"table\",\"name\":\"\\\"a\xEF\xBF\xBD\\\"\","
      "\"parts\":[\"a\xEF\xBF\xBD\"],\"alias\":\"x\",\"offset\":14,\"length\":4,"
      "\"depth\":0,\"clause\":\"from\",\"qualified\":[\"a\xEF\xBF\xBD\"],"
      "\"temporary\":false}],\"diagnostics\":[]}\n"
      "{\"input\":\"-\",\"record\":1,\"statements\":[{\"offset\":0,\"length\":"
      "26,\"kind\":\"update\",\"ctes\":[],\"database\":null,\"schema\":null}],"
      "\"references\":[{\"statement\":0,"
      "\"role\":\"write\",\"kind\":\"table\",\"name\":\"t\",\"parts\":[\"t\"],"
      "\"alias\":null,\"offset\":7,\"length\":1,\"depth\":0,\"clause\":"
      "\"other\",\"qualified\":[\"t\"],\"temporary\":false}],"
      "\"diagnostics\":[{\"offset\":25,\"message\":\"unclosed "
      "quote\"}]}\n");
}

// The separators between statements, CTEs, references, parts and
// diagnostics, and a name whose parts are not its text split at the dots.
TEST_F(GettablesTool, AllJsonSeparatesEveryList) {
  const RunResult r = Run(
      "--all --json",
      "with a as (select 1), b as (select 2) select * from a, b, \"x y\".t;\n"
      "select * from (s");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(
      r.out,
      "{\"input\":\"-\",\"statements\":[{\"offset\":0,\"length\":65,\"kind\":"
      "\"select\",\"ctes\":[{\"name\":\"a\",\"offset\":5},{\"name\":\"b\","
      "\"offset\":22}],\"database\":null,\"schema\":null},{\"offset\":67,"
      "\"length\":16,\"kind\":\"select\",\"ctes\":[],\"database\":null,"
      "\"schema\":null}],\"references\":[{\"statement\":0,\"role\":\"read\","
      "\"kind\":\"cte\",\"name\":\"a\",\"parts\":[\"a\"],\"alias\":null,"
      "\"offset\":52,\"length\":1,\"depth\":0,\"clause\":\"from\","
      "\"qualified\":null,\"temporary\":false},"
      "{\"statement\":0,\"role\":\"read\",\"kind\":\"cte\",\"name\":\"b\","
      "\"parts\":[\"b\"],\"alias\":null,\"offset\":55,\"length\":1,\"depth\":0,"
      "\"clause\":\"from\",\"qualified\":null,\"temporary\":false},"
      "{\"statement\":0,\"role\":\"read\",\"kind\":"
      "\"table\",\"name\":\"\\\"x y\\\".t\",\"parts\":[\"x y\",\"t\"],"
      "\"alias\":null,\"offset\":58,\"length\":7,\"depth\":0,\"clause\":"
      "\"from\",\"qualified\":[\"x y\",\"t\"],\"temporary\":false},"
      "{\"statement\":1,\"role\":\"read\",\"kind\":\"table\","
      "\"name\":\"s\",\"parts\":[\"s\"],\"alias\":null,\"offset\":82,"
      "\"length\":1,\"depth\":0,\"clause\":\"from\",\"qualified\":[\"s\"],"
      "\"temporary\":false}],\"diagnostics\":"
      "[{\"offset\":81,\"message\":\"unclosed parenthesis\"}]}\n");
}

// With a dialect or defaults, --all prints each table's qualified name, a
// part with a blank between double quotes; --all --json adds the defaults
// in force at each statement.
TEST_F(GettablesTool, AllQualifiesNamesWhenGivenADialectOrDefaults) {
  struct Case {
    const char* args;
    const char* script;
    const char* lines;
  };
  for (const Case& c : {
           Case{"--all --dialect tsql --database Sales --schema dbo",
                "select * from [Order Details] d; insert into Sales..T select 1",
                "read\tsales.dbo.\"order details\"\nwrite\tsales.dbo.t\n"},
           Case{"--all --fold upper", "select * from a.b join A.B using (x)",
                "read\tA.B\n"},
           Case{"--all --dialect Postgres --schema public",
                "set search_path to app; select * from Orders, \"Orders\"",
                "read\tapp.orders\nread\tapp.Orders\n"},
       }) {
    const RunResult r = Run(c.args, c.script);
    EXPECT_EQ(r.status, 0) << c.args << ": " << r.err;
    EXPECT_EQ(r.out, c.lines) << c.args;
  }
  const RunResult json = Run("--all --json --dialect postgres --schema public",
                             "set search_path to app; select * from T");
  EXPECT_NE(json.out.find("\"kind\":\"select\",\"ctes\":[],\"database\":null,"
                          "\"schema\":\"app\"}"),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("\"qualified\":[\"app\",\"t\"],\"temporary\":false"),
            std::string::npos)
      << json.out;
}

TEST_F(GettablesTool, QualifyingOptionsAreCheckedAsUsage) {
  struct Case {
    const char* args;
    const char* message;
  };
  for (const Case& c : {
           Case{"--all --dialect nope", "known: generic, postgres, redshift"},
           Case{"--all --fold nope", "known: lower, upper, written"},
           Case{"--dialect postgres", "qualify the names of --all"},
           Case{"--schema s --json", "qualify the names of --all"},
       }) {
    const RunResult r = Run(c.args, "select * from t");
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.args;
  }
}

// A statement that is a WITH clause alone has no kind: an empty string.
TEST_F(GettablesTool, AllJsonGivesAnEmptyKindWhenThereIsNone) {
  const RunResult r = Run("--all --json", "with x as (select 1)");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("\"statements\":[{\"offset\":0,\"length\":20,\"kind\":\"\","
                       "\"ctes\":[{\"name\":\"x\",\"offset\":5}],\"database\":null,"
                       "\"schema\":null}]"),
            std::string::npos)
      << r.out;
}

// Names that JSON takes as they stand are copied whole; the others go
// through the writer's escaping. Each case: a name, and its "name" and
// "parts" members as written.
TEST_F(GettablesTool, AllJsonEscapesWhatNamesNeed) {
  struct Case {
    std::string name;
    std::string json;
  };
  const Case cases[] = {
      {"db.t", "\"name\":\"db.t\",\"parts\":[\"db\",\"t\"]"},
      {"\"a\\b\"", "\"name\":\"\\\"a\\\\b\\\"\",\"parts\":[\"a\\\\b\"]"},
      {"\"a\tb\"", "\"name\":\"\\\"a\\tb\\\"\",\"parts\":[\"a\\tb\"]"},
      {"\"x\"\"y\"", "\"name\":\"\\\"x\\\"\\\"y\\\"\",\"parts\":[\"x\\\"y\"]"},
      {"\"a\x7f\"", "\"name\":\"\\\"a\x7f\\\"\",\"parts\":[\"a\x7f\"]"},
      {"caf\xc3\xa9", "\"name\":\"caf\xc3\xa9\",\"parts\":[\"caf\xc3\xa9\"]"},
      // Aliases that need escaping or mending, and a name of many short
      // parts.
      {"t \"x\"\"y\"", "\"name\":\"t\",\"parts\":[\"t\"],\"alias\":\"\\\"x\\\"\\\"y\\\"\""},
      {"t a\xff", "\"name\":\"t\",\"parts\":[\"t\"],\"alias\":\"a\xEF\xBF\xBD\""},
      {"a.b.c.d.e.f.g.h.i.j", "\"name\":\"a.b.c.d.e.f.g.h.i.j\",\"parts\":[\"a\",\"b\","
                              "\"c\",\"d\",\"e\",\"f\",\"g\",\"h\",\"i\",\"j\"]"},
  };
  for (const Case& c : cases) {
    const RunResult r = Run("--all --json", "select * from " + c.name);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find(c.json), std::string::npos) << c.name << "\n" << r.out;
  }
}

// An output far beyond what the writer expects of one reference (a name of
// 100,000 bytes) still comes whole.
TEST_F(GettablesTool, AllJsonWritesLongNamesWhole) {
  const std::string name(100000, 'n');
  const RunResult r = Run("--all --json", "select * from " + name + " x");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("\"name\":\"" + name + "\",\"parts\":[\"" + name +
                       "\"],\"alias\":\"x\""),
            std::string::npos);
  EXPECT_TRUE(r.out.ends_with("\"diagnostics\":[]}\n"));

  // One of 10,000 quoted parts, its strings escaped and mended in pieces:
  // a piece never ends inside a character or an escape.
  std::string quoted, json_name, part;
  for (int i = 0; i < 10000; ++i) {
    quoted += (i ? "." : "") + "\"q\"\"\\\xC3\xA9\xFF\""s;
    json_name += (i ? "." : "") + "\\\"q\\\"\\\"\\\\\xC3\xA9\xEF\xBF\xBD\\\""s;
    part += (i ? "," : "") + "\"q\\\"\\\\\xC3\xA9\xEF\xBF\xBD\""s;
  }
  const RunResult q = Run("--all --json", "select * from " + quoted);
  EXPECT_EQ(q.status, 0);
  EXPECT_NE(q.out.find("\"name\":\"" + json_name + "\",\"parts\":[" + part + "]"),
            std::string::npos);
  EXPECT_NE(q.out.find("\"qualified\":[" + part + "],\"temporary\":false"),
            std::string::npos);
}

TEST_F(GettablesTool, JsonWithoutAllGivesTheTableList) {
  const RunResult r = Run("--json", kSampleStatement);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "{\"input\":\"-\",\"tables\":[\"\\\"T1.alfa\\\"\",\"t2.beta A\","
            "\"T3\",\"T4\",\"T5\",\"T6 B\",\"T7 C\",\"T8 D\",\"T9 Z\",\"T10\","
            "\"'c:\\\\db\\\\a.dbf' T11\"],\"aliases\":[{\"alias\":\"T3\","
            "\"stands_for\":\"{R E KK}\"},{\"alias\":\"T4\",\"stands_for\":"
            "\"P F\"}]}\n");
}

// JSON strings hold characters: a limit that falls inside one falls before
// it, where the raw bytes keep half of it.
TEST_F(GettablesTool, JsonCutsNoCharacterInHalf) {
  const std::string before = "select * from a b " + std::string(254, 'x');
  const std::string json = Run("--json --raw", before + "\xC3\xA9").out;
  EXPECT_EQ(json, Run("--json --raw", before).out);
  EXPECT_EQ(json.find("\\ufffd"), std::string::npos) << json;
  EXPECT_NE(Run("--raw", before + "\xC3\xA9").out.find("\xC3\r\n"), std::string::npos);
}

TEST_F(GettablesTool, SeveralFilesGetHeaders) {
  const std::string a = WriteFile("a.sql", "select * from t1");
  const std::string b = WriteFile("b.sql", "select * from t2, t3");
  const RunResult r = Run("a.sql - b.sql", "select * from s");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "==> a.sql <==\nt1\n\n==> standard input <==\ns\n\n"
            "==> b.sql <==\nt2\nt3\n");
}

TEST_F(GettablesTool, UnreadableInputIsReportedAndTheRestDone) {
  WriteFile("a.sql", "select * from t1");
  fs::create_directory(dir_ / "dir");
  const RunResult r = Run("missing.sql a.sql dir", "");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "==> a.sql <==\nt1\n");
  EXPECT_EQ(r.err,
            "gettables: missing.sql: No such file or directory\n"
            "gettables: dir: Is a directory\n");
}

// The output, the messages and the status do not depend on the threads.
TEST_F(GettablesTool, ThreadsChangeNothingButTheSpeed) {
  std::string batch;
  for (int i = 0; i < 3000; ++i) {
    batch += i % 7 == 0 ? "" : "select * from t" + std::to_string(i) +
                                   (i % 3 ? " a, (select x from s) b" : "\r\n");
    batch += '\0';
  }
  batch += "select * from last_without_nul";
  WriteFile("a.sql", "select * from t1");
  WriteFile("b.sql", "select * from t2, t3");
  for (const std::string args :
       {"-0 --raw", "-0", "-0 --json", "-0 --all", "-0 --all --json",
        "a.sql missing.sql - b.sql", "-0 a.sql missing.sql - b.sql",
        "--json a.sql missing.sql - b.sql"}) {
    SCOPED_TRACE(args);
    const RunResult one = Run("-j 1 " + args, batch);
    for (const std::string jobs : {"-j 2 ", "-j 5 ", ""}) {
      const RunResult many = Run(jobs + args, batch);
      EXPECT_EQ(many.status, one.status) << jobs;
      EXPECT_EQ(many.out, one.out) << jobs;
      EXPECT_EQ(many.err, one.err) << jobs;
    }
  }
}

// Statements are read in runs of about a megabyte: one longer than a run,
// and one split across two, come out as when read alone.
// Records travel in batches of bounded size whatever the reads hold: the
// peak memory does not grow with the number of records in flight.
TEST_F(GettablesTool, ManyRecordsInBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's own memory is not the tool's";
#endif
  std::string batch;
  for (int i = 0; i < 8'000'000; ++i) batch += "x\0"s;
  wrapper_ = "/usr/bin/time -o peak_kb -f %M";
  for (const char* args : {"-0 --raw -j 8", "--all --json -0 -j 8"}) {
    const RunResult r = Run(args, batch, "/dev/null");
    EXPECT_EQ(r.status, 0) << args;
    const long peak_kb = std::stol(ReadFile(dir_ / "peak_kb"));
    EXPECT_LT(peak_kb, 64 * 1024) << args;
  }
}

TEST_F(GettablesTool, NullSeparatedStatementsAcrossReads) {
  const std::string longer = "select * from t1, " + std::string(3 << 20, ' ') +
                             "t2 where " + std::string(1 << 20, 'x');
  const std::string split = "select * from " + std::string((1 << 20) - 30, ' ') +
                            std::string(100, 'y');
  std::string expected;
  for (const std::string* statement : {&longer, &split}) {
    WriteFile("one.sql", *statement);
    expected += Run("--raw one.sql").out + '\0';
  }
  expected += "a\r\n";
  expected += '\0';
  for (const char* jobs : {"-j 1", "-j 3"}) {
    const RunResult r = Run("--raw -0 " + std::string(jobs),
                            longer + '\0' + split + '\0' + "select * from a");
    EXPECT_EQ(r.status, 0) << jobs;
    EXPECT_EQ(r.out, expected) << jobs;
  }
}

TEST_F(GettablesTool, EmptyAndBinaryInputs) {
  WriteFile("empty.sql", "");
  const RunResult empty = Run("empty.sql");
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.out, "");
  std::string binary = "select * from ";
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>(i * 131 % 256);
  WriteFile("binary.bin", binary);
  const RunResult raw = Run("--raw binary.bin");
  EXPECT_EQ(raw.status, 0);
  EXPECT_EQ(raw.err, "");
  EXPECT_FALSE(raw.out.empty());
}

TEST_F(GettablesTool, UnreadableFileIsReported) {
  // Root reads every file: the tool then runs as nobody.
  if (::geteuid() == 0) wrapper_ = "setpriv --reuid=nobody --regid=nogroup --clear-groups";
  WriteFile("secret.sql", "select * from t");
  fs::permissions(dir_ / "secret.sql", fs::perms::none);
  const RunResult r = Run("secret.sql");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "gettables: secret.sql: Permission denied\n");
}

TEST_F(GettablesTool, ClosedPipeEndsWithoutSuccess) {
  // More output than the pipe and the tool's buffer hold, to a reader that
  // has gone.
  std::string batch;
  for (int i = 0; i < 20000; ++i) batch += "select * from a_rather_long_table_name\0"s;
  WriteFile("batch.bin", batch);
  WriteFile("pipe.sh", "'" GETTABLES_PATH "' -0 batch.bin 2>stderr | head -c 1 "
                      ">/dev/null\nexit ${PIPESTATUS[0]}\n");
  const int raw = std::system(
      ("cd '" + dir_.string() + "' && bash pipe.sh").c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 128 + SIGPIPE);
  EXPECT_EQ(ReadFile(dir_ / "stderr"), "");
}

TEST_F(GettablesTool, RepeatReportsTheTime) {
  struct Case {
    const char* args;
    const char* out;
    const char* err;  // 9 for any digit
  };
  for (const Case& c : {
           Case{"--repeat 3", "t\n", "3 x GetTables - time:99:99.999\n"},
           Case{"--all --repeat 3", "read\tt\n",
                "3 x FindReferences - time:99:99.999\n"},
       }) {
    const RunResult r = Run(c.args, "select * from t");
    EXPECT_EQ(r.status, 0) << c.args;
    EXPECT_EQ(r.out, c.out) << c.args;
    EXPECT_TRUE(MatchesDigits(r.err, c.err)) << c.args << ": " << r.err;
  }
}

// A quoted name's line break or tab does not split its line.
TEST_F(GettablesTool, AllLinesHoldOneTableEach) {
  const RunResult r = Run("--all", "select * from \"a\nb\", \"c\td\", \"e\\f\"");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "read\t\"a\\nb\"\nread\t\"c\\td\"\nread\t\"e\\f\"\n");
}

// The line of a script of a megabyte or more is made from results taken as
// they are found, in three readings; it is the line that results held
// whole give (as a -0 record's are), session, temporary tables, CTEs,
// diagnostics and names of any length included.
TEST_F(GettablesTool, LargeScriptsGiveTheSameLine) {
  std::string script = "use db1; create temp table tt (a int); select * from tt;\n";
  while (script.size() < (1 << 20) + 1000) {
    script += "with c as (select * from a.b) select * from c, t x where y in (select 1 from u;\n"
              "set search_path = s2; insert into v select * from tt; delete a from w a;\n";
  }
  // A statement of more references than a reading holds back before its
  // end, after a session change.
  script += "use db2; select * from tt";
  for (int i = 0; i < 5000; ++i) script += ", t" + std::to_string(i % 7);
  script += "; drop table tt; select * from tt;\n";
  // Names of more parts than any full name, their strings longer than a
  // piece of output: plain, and quoted with what JSON escapes, non-ASCII
  // text and a byte that is not UTF-8.
  std::string plain = "a", quoted = "\"q\"\"\\\xC3\xA9\xFF\"";
  for (int i = 0; i < 30000; ++i) plain += ".Bc";
  for (int i = 0; i < 10000; ++i) quoted += " . \"q\"\"\\\xC3\xA9\xFF\"";
  script += "select * from " + plain + " join " + quoted + " on 1; select * from (";
  WriteFile("large.sql", script);
  for (const char* options : {"", " --dialect postgres --database d --schema s",
                              " --dialect mysql", " --dialect duckdb --fold upper"}) {
    const RunResult whole = Run("--all --json -0"s + options + " large.sql");
    RunResult streamed = Run("--all --json"s + options + " large.sql");
    ASSERT_EQ(whole.status, 0) << options;
    ASSERT_EQ(streamed.status, 0) << options;
    std::string expected = whole.out;
    expected.erase(expected.find(",\"record\":0"), 11);
    EXPECT_TRUE(streamed.out == expected) << options;
  }
}

// An input larger than the memory the process may have is reported like an
// unreadable one, in every mode, and the inputs after it are still done.
TEST_F(GettablesTool, InputBeyondTheMemoryLimitIsReported) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's shadow memory needs more address space "
                  "than the limit allows";
#endif
  memory_limit_kb_ = 64 * 1024;
  WriteFile("a.sql", "select * from t");
  // One statement of 100 MB, no NUL in it; /dev/zero never ends.
  WriteFile("big.sql", std::string(100 << 20, 'x'));
  struct Case {
    const char* mode;
    const char* input;
  };
  for (const Case& c : {Case{"", "/dev/zero"}, Case{"--raw", "big.sql"},
                        Case{"--all", "/dev/zero"}, Case{"-0", "big.sql"},
                        Case{"--all --json -0", "big.sql"}}) {
    const std::string args = std::string(c.mode) + " -j 1 " + c.input;
    const RunResult r = Run(args + " a.sql");
    EXPECT_EQ(r.status, 1) << args;
    EXPECT_EQ(r.err, "gettables: "s + c.input + ": Cannot allocate memory\n")
        << args;
    EXPECT_NE(r.out.find('t'), std::string::npos) << args << ": " << r.out;
  }
  // Read whole, but more than the limit to find its references in (the
  // distinct names of a FROM list of 3 million tables that --all lists,
  // the 4 million CTE names of a WITH list, which --all --json writes at
  // the statement's end): the same message, with the record's index for -0.
  std::string names = "select * from t0";
  for (int i = 1; names.size() < (24 << 20); ++i) names += ",t" + std::to_string(i);
  WriteFile("names.sql", names);
  std::string ctes = "with ";
  while (ctes.size() < (8 << 20)) ctes += "a,";
  WriteFile("ctes.sql", ctes);
  for (const Case& c : {Case{"--all", "names.sql"}, Case{"--all -0", "names.sql"},
                        Case{"--all --json", "ctes.sql"}}) {
    const std::string args = std::string(c.mode) + " -j 1 " + c.input + " a.sql";
    const std::string where = std::string(c.input) +
                              (std::string_view(c.mode).ends_with("-0") ? ": record 0: " : ": ");
    const RunResult r = Run(args);
    EXPECT_EQ(r.status, 1) << args;
    EXPECT_EQ(r.err, "gettables: " + where + "Cannot allocate memory\n") << args;
    EXPECT_NE(r.out.find('t'), std::string::npos) << args << ": " << r.out;
  }
}

// The line of a large script is written as it is made: the same bytes as
// the line of the same script made whole (a -0 record, its "record" member
// aside), in memory that does not hold the line.
TEST_F(GettablesTool, LargeScriptsLineIsWrittenAsItIsMade) {
  std::string script = "select * from ";
  while (script.size() < (4 << 20)) script += "t,\"Q\" x,";
  script += "u; select 1 from v";
  WriteFile("big.sql", script);
  const RunResult whole = Run("--all --json -0 big.sql");
  std::string expected = whole.out;
  expected.erase(expected.find("\"record\":0,"), 11);
#if !defined(__SANITIZE_ADDRESS__)
  // Made whole, its line needs some 350 MB of address space; written as it
  // is made, under 160 MB.
  memory_limit_kb_ = 250 * 1024;
#endif
  const RunResult streamed = Run("--all --json -j 1 big.sql");
  EXPECT_EQ(streamed.status, 0) << streamed.err;
  EXPECT_TRUE(streamed.out == expected) << streamed.out.size() << " bytes against "
                                        << expected.size();
}

TEST_F(GettablesTool, BadUsageExitsWithTwo) {
  for (const char* args : {"--repeat 0", "--repeat -1", "--repeat abc",
                           "--repeat", "--no-such-option", "-j 0", "-j x"}) {
    const RunResult r = Run(args, "select * from t");
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_EQ(r.out, "") << args;
    EXPECT_NE(r.err.find("Usage: gettables"), std::string::npos) << args;
  }
  // A value that is no number is told as such, not as out of range.
  for (const char* args : {"-j x", "--repeat abc"}) {
    const RunResult r = Run(args, "select * from t");
    EXPECT_EQ(r.err.find("range"), std::string::npos) << args << ": " << r.err;
  }
}

TEST_F(GettablesTool, HelpAndVersion) {
  const RunResult help = Run("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--raw"), std::string::npos);
  const RunResult version = Run("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("gettables ", 0), 0u);
}

TEST_F(GettablesTool, LostOutputIsAFailure) {
  const RunResult r = Run("", "select * from t", "/dev/full");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "gettables: write error: No space left on device\n");
}

}  // namespace
