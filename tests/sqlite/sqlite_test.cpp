// The SQLite functions, registered in this process's own SQLite, so that
// they run under the sanitizers too.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <optional>
#include <string>
#include <vector>

#include "sample_statement.h"
#include "uGetTables.h"

extern "C" int sqlite3_sqltables_init(sqlite3*, char**, const sqlite3_api_routines*);

namespace {

class SqliteFunctions : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(sqlite3_sqltables_init));
  }
  void SetUp() override { ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK); }
  void TearDown() override { sqlite3_close(db_); }

  // The first column of the first row of `sql`, with `argument` bound to
  // its parameter (as a blob when `as_blob`); nullopt for NULL.
  std::optional<std::string> One(const char* sql, const std::string* argument = nullptr,
                                 bool as_blob = false, int* type = nullptr) {
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db_);
    if (argument != nullptr && as_blob) {
      sqlite3_bind_blob64(statement, 1, argument->data(), argument->size(), SQLITE_STATIC);
    } else if (argument != nullptr) {
      sqlite3_bind_text64(statement, 1, argument->data(), argument->size(), SQLITE_STATIC,
                          SQLITE_UTF8);
    }
    std::optional<std::string> value;
    EXPECT_EQ(sqlite3_step(statement), SQLITE_ROW) << sqlite3_errmsg(db_);
    if (type != nullptr) *type = sqlite3_column_type(statement, 0);
    if (sqlite3_column_type(statement, 0) != SQLITE_NULL) {
      auto* data = static_cast<const char*>(sqlite3_column_blob(statement, 0));
      value.emplace(data == nullptr ? "" : std::string(data, sqlite3_column_bytes(statement, 0)));
    }
    sqlite3_finalize(statement);
    return value;
  }

  sqlite3* db_ = nullptr;
};

TEST_F(SqliteFunctions, GetTablesGivesTheLibrarysText) {
  const std::string sample(sqltables::testing::kSampleStatement);
  int type = 0;
  EXPECT_EQ(One("select gettables(?)", &sample, false, &type), sqltables::GetTables(sample));
  EXPECT_EQ(type, SQLITE_TEXT);
  // A blob's bytes go to the library as they are, NUL and byte 254 too,
  // and the answer is a blob.
  const std::string bytes("select * from a\0b, \xfe c", 22);
  EXPECT_EQ(One("select gettables(?)", &bytes, true, &type), sqltables::GetTables(bytes));
  EXPECT_EQ(type, SQLITE_BLOB);
  EXPECT_EQ(One("select gettables(42)"), "");
  EXPECT_EQ(One("select gettables(null)"), std::nullopt);
}

TEST_F(SqliteFunctions, GetTablesOnAHundredMegabyteStatement) {
  EXPECT_EQ(One("select gettables('select ' || replace(hex(zeroblob(50000000)), '00', 'a,')"
                " || 'x from t1, (select * from t2) s')"),
            "t1\r\nt2 s\r\n");
}

// The rows of `sql`, each column as text ("NULL" for NULL) joined by '|'.
std::vector<std::string> Rows(sqlite3* db, const char* sql, int* status = nullptr) {
  std::vector<std::string> rows;
  sqlite3_stmt* statement = nullptr;
  int result = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
  while (statement != nullptr && (result = sqlite3_step(statement)) == SQLITE_ROW) {
    std::string row;
    for (int c = 0; c < sqlite3_column_count(statement); ++c) {
      if (c > 0) row += '|';
      auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
      row += text == nullptr ? "NULL" : text;
    }
    rows.push_back(row);
  }
  sqlite3_finalize(statement);
  if (status != nullptr) *status = result == SQLITE_DONE ? SQLITE_OK : result;
  return rows;
}

TEST_F(SqliteFunctions, ReferencesGiveOneRowPerReference) {
  EXPECT_EQ(Rows(db_, "select statement, role, kind, name, parts, alias, \"offset\", length,"
                      " depth, clause from sql_references("
                      "'select * from [db]..[Order Details] od, a where x in (select y from \"q\"\"t\");"
                      " insert into r.daily values (1)')"),
            (std::vector<std::string>{
                "0|read|table|[db]..[Order Details]|[\"db\",\"\",\"Order Details\"]|od|14|21|0|from",
                "0|read|table|a|[\"a\"]|NULL|40|1|0|from",
                "0|read|table|\"q\"\"t\"|[\"q\\\"t\"]|NULL|68|6|1|where",
                "1|write|table|r.daily|[\"r\",\"daily\"]|NULL|89|7|0|into"}));
  EXPECT_TRUE(Rows(db_, "select * from sql_references(null)").empty());
  EXPECT_TRUE(Rows(db_, "select * from sql_references('')").empty());
  int status = SQLITE_OK;
  Rows(db_, "select * from sql_references", &status);
  EXPECT_EQ(status, SQLITE_ERROR);
}

TEST_F(SqliteFunctions, ReferencesJoinedWithALog) {
  ASSERT_EQ(sqlite3_exec(db_,
                         "create table log(query text);"
                         "insert into log values ('select * from orders o join items i on 1'),"
                         " ('update orders set x = 1'), (null), ('not sql')",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  EXPECT_EQ(Rows(db_, "select name, count(*) from log, sql_references(log.query)"
                      " group by name order by name"),
            (std::vector<std::string>{"items|1", "orders|2"}));
  // The argument of every row of a 100 MB text.
  EXPECT_EQ(Rows(db_, "select name from sql_references('select ' ||"
                      " replace(hex(zeroblob(50000000)), '00', 'a,') || 'x from t1')"),
            (std::vector<std::string>{"t1"}));
}

}  // namespace
