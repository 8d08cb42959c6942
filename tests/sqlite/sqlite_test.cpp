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

// The rows of `sql`, each column as text ("NULL" for NULL) joined by '|',
// with `parameters` bound in their order (nullptr as NULL).
std::vector<std::string> Rows(sqlite3* db, const char* sql, int* status = nullptr,
                              const std::vector<const char*>& parameters = {}) {
  std::vector<std::string> rows;
  sqlite3_stmt* statement = nullptr;
  int result = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
  for (std::size_t i = 0; statement != nullptr && i < parameters.size(); ++i) {
    if (parameters[i] != nullptr) {
      sqlite3_bind_text(statement, static_cast<int>(i + 1), parameters[i], -1, SQLITE_STATIC);
    }
  }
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

// The qualified names of the tables `script` reads and writes, as
// "a.b; c.d*" (a temporary one marked by "*"), with the options given.
std::string Qualified(sqlite3* db, const char* dialect, const char* database,
                      const char* schema, const char* script) {
  std::string joined;
  for (const std::string& row :
       Rows(db,
            "select (select group_concat(value, '.') from json_each(qualified))"
            " || iif(temporary, '*', '') from sql_references(?, ?, ?, ?) where kind = 'table'",
            nullptr, {script, dialect, database, schema})) {
    if (!joined.empty()) joined += "; ";
    joined += row;
  }
  return joined;
}

TEST_F(SqliteFunctions, QualifiedNamesByDialectAndDefaults) {
  struct Case {
    const char* dialect;
    const char* database;
    const char* schema;
    const char* script;
    const char* qualified;
  };
  const Case cases[] = {
      {"postgres", nullptr, "public", "select * from Orders o join \"Orders\" x using (id)",
       "public.orders; public.Orders"},
      {"snowflake", "shop", "public", "select * from orders join raw.events using (id)",
       "SHOP.PUBLIC.ORDERS; SHOP.RAW.EVENTS"},
      {"snowflake", "shop", "raw", "use database mart; select * from t", "MART.PUBLIC.T"},
      {"snowflake", "shop", "raw", "select * from shop..orders", "SHOP.PUBLIC.ORDERS"},
      {"mysql", nullptr, nullptr, "use shop; select * from Orders", "shop.Orders"},
      {"tsql", "Sales", "dbo",
       "select * from [Order Details] d join Sales..Customers c on d.c = c.id",
       "sales.dbo.order details; sales.dbo.customers"},
      {"postgres", nullptr, "public",
       "set search_path to analytics, public; select * from events", "analytics.events"},
      {"postgres", nullptr, "public",
       "create temp table tmp_x as select * from a; select * from tmp_x",
       "pg_temp.tmp_x*; public.a; pg_temp.tmp_x*"},
      {"redshift", nullptr, "public", "select * from \"Orders\"", "public.orders"},
      {"bigquery", "my-proj", "d", "select * from `other.ds.t`, ds.u, v",
       "other.ds.t; my-proj.ds.u; my-proj.d.v"},
      {"bigquery", nullptr, nullptr, "set @@dataset_id = 'ds'; select * from t", "ds.t"},
      {"databricks", nullptr, nullptr, "use catalog main; select * from t", "main.default.t"},
      {"trino", "hive", nullptr, "use finance; select * from t", "hive.finance.t"},
      {"generic", nullptr, nullptr, "select * from a.B", "a.B"},
      // SQLite's own temporary tables, by the name ATTACH gives too.
      {"sqlite", nullptr, nullptr,
       "create temp table t(x); insert into t select * from Main.A", "temp.t*; temp.t*; main.a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Qualified(db_, c.dialect, c.database, c.schema, c.script), c.qualified)
        << c.dialect << ": " << c.script;
  }
}

TEST_F(SqliteFunctions, OptionsMayBeLeftOutOrNull) {
  // The one-argument form keeps its columns in their order, the new ones
  // after them; the hidden arguments are no columns of `*`.
  sqlite3_stmt* statement = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db_, "select * from sql_references('')", -1, &statement, nullptr),
            SQLITE_OK);
  std::string columns;
  for (int c = 0; c < sqlite3_column_count(statement); ++c) {
    columns += sqlite3_column_name(statement, c);
    columns += ' ';
  }
  sqlite3_finalize(statement);
  EXPECT_EQ(columns,
            "statement role kind name parts alias offset length depth clause qualified temporary ");
  // A NULL option is one not given; a part with a quote is escaped as in
  // `parts`; a reference that names no table has no qualified name.
  const char* script = "with s as (select 1) select * from s, Sc.\"q\"\"T\"";
  const std::vector<std::string> generic = {"NULL|0", "[\"Sc\",\"q\\\"T\"]|0"};
  for (const char* call :
       {"sql_references(?)", "sql_references(?, null)", "sql_references(?, null, null)",
        "sql_references(?, null, null, null)", "sql_references(?, null, null, null, null)",
        "sql_references(?, 'GENERIC', '', '')"}) {
    EXPECT_EQ(Rows(db_, (std::string("select qualified, temporary from ") + call).c_str(),
                   nullptr, {script}),
              generic)
        << call;
  }
  EXPECT_EQ(Rows(db_, "select qualified from sql_references(?, 'postgres', 'Shop', null, 'upper')"
                      " where kind = 'table'",
                 nullptr, {script}),
            (std::vector<std::string>{"[\"SHOP\",\"SC\",\"Q\\\"T\"]"}));
  // The arguments read back as the hidden columns they are.
  EXPECT_EQ(Rows(db_, "select sql, dialect, database, schema, fold"
                      " from sql_references('select * from t', 'mysql', null, 'shop')"),
            (std::vector<std::string>{"select * from t|mysql|NULL|shop|NULL"}));
  EXPECT_TRUE(
      Rows(db_, "select * from sql_references(null, 'postgres', 'a', 'b', 'lower')").empty());
}

TEST_F(SqliteFunctions, UnknownDialectOrFoldIsAnError) {
  const struct {
    const char* sql;
    const char* message;
  } cases[] = {
      {"select * from sql_references('select 1', 'postgresql')",
       "sql_references: unknown dialect 'postgresql'; known: generic, postgres, redshift,"
       " snowflake, oracle, db2, mysql, mariadb, tsql, bigquery, spark, databricks, trino,"
       " hive, duckdb, sqlite"},
      // Before any row, even with no script.
      {"select * from sql_references(null, null, null, null, 'title')",
       "sql_references: unknown fold 'title'; known: lower, upper, written"},
      {"select * from sql_references('select 1', 'mysql', null, null, '')",
       "sql_references: unknown fold ''; known: lower, upper, written"},
  };
  for (const auto& c : cases) {
    int status = SQLITE_OK;
    EXPECT_TRUE(Rows(db_, c.sql, &status).empty());
    EXPECT_EQ(status, SQLITE_ERROR) << c.sql;
    EXPECT_STREQ(sqlite3_errmsg(db_), c.message);
  }
}

TEST_F(SqliteFunctions, OptionsFromOtherTables) {
  // Each query with its dialect and schema from its row, or from a table
  // joined after it: the rows wait for every argument given, whichever
  // table the query names first.
  ASSERT_EQ(sqlite3_exec(db_,
                         "create table log(query text, dialect text, schema text);"
                         "insert into log values ('select * from Orders', 'postgres', 'Shop'),"
                         " ('select * from Orders', 'snowflake', 'raw'),"
                         " ('select * from Orders', null, null);"
                         "create table session(dialect text, schema text);"
                         "insert into session values ('tsql', 'dbo')",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  const std::vector<std::string> by_row = {"[\"Orders\"]", "[\"RAW\",\"ORDERS\"]",
                                           "[\"shop\",\"orders\"]"};
  EXPECT_EQ(Rows(db_, "select qualified from log,"
                      " sql_references(log.query, log.dialect, null, log.schema)"
                      " order by qualified"),
            by_row);
  EXPECT_EQ(Rows(db_, "select qualified from"
                      " sql_references(log.query, log.dialect, null, log.schema), log"
                      " order by qualified"),
            by_row);
  EXPECT_EQ(Rows(db_, "select count(*), qualified from log,"
                      " sql_references(log.query, s.dialect, null, s.schema), session s"
                      " group by qualified"),
            (std::vector<std::string>{"3|[\"dbo\",\"orders\"]"}));
}

}  // namespace
