// Qualified names: one key per table, by dialect, defaults and fold.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "corpus.h"
#include "references/qualified_names.h"
#include "references/qualify/parts.h"
#include "references/references.h"

namespace sqltables {
namespace {

using D = Dialect;

// One row of a table test: the session a script starts in, the script, and the text that Qualified
// should give for it. The strings are borrowed pointers, so a row built from a std::string's
// c_str() holds only while that string lives unchanged. Tests that compare two readings with each
// other leave `expected` null.
struct Case {
  Dialect dialect;
  const char* database;
  const char* schema;
  const char* script;
  // The qualified name of each table reference, "; " between them, a
  // temporary one followed by "*".
  const char* expected;
  // Last, so that a row can leave it out and get the dialect's own folding. With Fold::kLower the
  // Snowflake row for Sc.Ab and "Sc"."Ab" gives "sc.ab; sc.ab" instead of "SC.AB; Sc.Ab".
  Fold fold = Fold::kDialect;
};

// Finds all references of the script first, then qualifies them together, and joins the table
// names in the order of refs.references. Besides feeding ExpectAll, its result is what the tests
// of FindQualifiedReferences measure the streamed names against.
std::string Qualified(const Case& c) {
  const ScriptReferences refs = FindReferences(c.script);
  QualifiedNames names;
  QualifyNames(c.script, refs, {c.dialect, c.database, c.schema, c.fold}, names);
  std::string out;
  for (std::size_t i = 0; i < refs.references.size(); ++i) {
    // names.names runs parallel to refs.references, so one index serves both; a reference that is
    // no table keeps its place there with a part_count of zero.
    const QualifiedNames::Name& name = names.names[i];
    // Comparing the two conditions checks both directions: a table left without a name fails, and
    // so does a name given to something that is no table.
    EXPECT_EQ(name.part_count == 0, refs.references[i].kind != RefKind::kTable)
        << c.script;
    // Skipped before the separator is written, so a reference that is no table leaves no empty
    // entry between two "; ".
    if (name.part_count == 0) continue;
    if (!out.empty()) out += "; ";
    AppendQualifiedName(names, name, out);
    if (name.temporary) out += '*';
  }
  return out;
}

// Uses EXPECT rather than ASSERT, so one failing row does not hide the rows after it. A failure is
// reported at the same place for every row, which is why the message carries the dialect and the
// script.
void ExpectAll(std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    // The comparison reads `expected` as a C string, so a row whose `expected` is null must not be
    // passed here.
    EXPECT_EQ(Qualified(c), c.expected)
        << DialectName(c.dialect) << ": " << c.script;
  }
}

// The design's own examples.
TEST(QualifiedNames, DesignExamples) {
  // Some rows show more than filling in. After "use database mart" the schema is no longer the
  // caller's raw but PUBLIC, giving MART.PUBLIC.T; likewise the empty part in shop..orders becomes
  // PUBLIC although the default schema is raw.
  ExpectAll({
      {D::kPostgres, "", "public", "select * from Orders o join \"Orders\" x using (id)",
       "public.orders; public.Orders"},
      {D::kSnowflake, "shop", "public", "select * from orders join raw.events using (id)",
       "SHOP.PUBLIC.ORDERS; SHOP.RAW.EVENTS"},
      {D::kSnowflake, "shop", "raw", "use database mart; select * from t", "MART.PUBLIC.T"},
      {D::kSnowflake, "shop", "raw", "select * from shop..orders", "SHOP.PUBLIC.ORDERS"},
      {D::kMysql, "", "", "use shop; select * from Orders", "shop.Orders"},
      {D::kTsql, "Sales", "dbo",
       "select * from [Order Details] d join Sales..Customers c on d.c = c.id",
       "sales.dbo.\"order details\"; sales.dbo.customers"},
      {D::kPostgres, "", "public",
       "set search_path to analytics, public; select * from events", "analytics.events"},
      {D::kPostgres, "", "public",
       "create temp table tmp_x as select * from a; select * from tmp_x",
       "pg_temp.tmp_x*; public.a; pg_temp.tmp_x*"},
      {D::kRedshift, "", "public", "select * from \"Orders\"", "public.orders"},
      {D::kBigquery, "my-proj", "d", "select * from `other.ds.t`, ds.u, v",
       "other.ds.t; my-proj.ds.u; my-proj.d.v"},
      {D::kBigquery, "", "", "set @@dataset_id = 'ds'; select * from t", "ds.t"},
      {D::kDatabricks, "", "", "use catalog main; select * from t", "main.default.t"},
      {D::kTrino, "hive", "", "use finance; select * from t", "hive.finance.t"},
      {D::kGeneric, "", "", "select * from a.B", "a.B"},
  });
}

// Every dialect's folding of unquoted and quoted parts, and the caller's
// fold over it, defaults included.
TEST(QualifiedNames, Folding) {
  // One unquoted and one quoted name with the same mixed-case letters, so a single result shows
  // both rules: "SC.AB; Sc.Ab" means unquoted parts are raised and quoted ones kept, "sc.ab;
  // sc.ab" that both are lowered. Both names carry a schema, and the rows that use this script
  // pass empty defaults, so folding alone shapes the result.
  const char* script = "select * from Sc.Ab, \"Sc\".\"Ab\"";
  // The kWritten row with Shop and Raw shows that defaults follow the caller's fold too: they come
  // out as given, where Snowflake's own rule would raise them. In the Oracle row the default hr is
  // raised to HR while the quoted Emp beside it stays as written.
  ExpectAll({
      {D::kGeneric, "", "", script, "Sc.Ab; Sc.Ab"},
      {D::kPostgres, "", "", script, "sc.ab; Sc.Ab"},
      {D::kRedshift, "", "", script, "sc.ab; sc.ab"},
      {D::kSnowflake, "", "", script, "SC.AB; Sc.Ab"},
      {D::kOracle, "", "", script, "SC.AB; Sc.Ab"},
      {D::kDb2, "", "", script, "SC.AB; Sc.Ab"},
      {D::kMysql, "", "", script, "Sc.Ab; Sc.Ab"},
      {D::kMariadb, "", "", script, "Sc.Ab; Sc.Ab"},
      {D::kTsql, "", "", script, "sc.ab; sc.ab"},
      {D::kBigquery, "", "", script, "Sc.Ab; Sc.Ab"},
      {D::kSpark, "", "", script, "sc.ab; sc.ab"},
      {D::kDatabricks, "", "", script, "sc.ab; sc.ab"},
      {D::kTrino, "", "", script, "sc.ab; sc.ab"},
      {D::kHive, "", "", script, "sc.ab; sc.ab"},
      {D::kDuckdb, "", "", script, "sc.ab; sc.ab"},
      {D::kSqlite, "", "", script, "sc.ab; sc.ab"},
      {D::kSnowflake, "", "", script, "sc.ab; sc.ab", Fold::kLower},
      {D::kPostgres, "", "", script, "SC.AB; SC.AB", Fold::kUpper},
      {D::kTsql, "", "", script, "Sc.Ab; Sc.Ab", Fold::kWritten},
      {D::kSnowflake, "Shop", "Raw", "select * from t", "Shop.Raw.t", Fold::kWritten},
      // Oracle's @link is upper case whatever its quotes.
      {D::kOracle, "", "hr", "select * from scott.emp@Remote, \"Emp\"@remote",
       "SCOTT.EMP@REMOTE; HR.Emp@REMOTE"},
      // A BigQuery part quoted whole splits at its dots; elsewhere the dot
      // is the part's own.
      {D::kBigquery, "", "", "select * from `p.d`.t", "p.d.t"},
      {D::kPostgres, "", "", "select * from \"p.d\".t", "\"p.d\".t"},
  });
}

// The statements that move the defaults, the ones that move nothing, and
// none inside a routine's body.
TEST(QualifiedNames, ScriptMovesTheDefaults) {
  // Rows often come in contrasting pairs. In Snowflake "use mart" resets the schema to PUBLIC,
  // while "use schema s" keeps the database SHOP. Setting a catalog keeps schema s in Spark
  // (c.s.t) but resets it in Databricks (c.default.t). A reset returns to what the caller passed
  // in, not to nothing: after "reset search_path" the name is public.t again. In the first row
  // "$user" and pg_catalog are passed over, and App becomes the default.
  ExpectAll({
      {D::kPostgres, "", "public",
       "SET SESSION search_path = \"$user\", pg_catalog, App; select * from t", "app.t"},
      {D::kPostgres, "", "public", "set schema 'app'; select * from t", "app.t"},
      {D::kPostgres, "", "public",
       "SELECT pg_catalog.set_config('search_path', '', false); select * from t", "t"},
      {D::kPostgres, "", "public",
       "select set_config('search_path', '\"B\", c', false); select * from t", "B.t"},
      {D::kPostgres, "", "public", "set search_path to x; reset search_path; select * from t",
       "public.t"},
      {D::kPostgres, "", "public",
       "set search_path to x; set search_path to default; select * from t", "public.t"},
      {D::kRedshift, "shop", "public", "use Dev; select * from t", "dev.public.t"},
      {D::kRedshift, "shop", "public", "use dev; reset use; select * from t",
       "shop.public.t"},
      {D::kSnowflake, "shop", "raw", "use mart; select * from t", "MART.PUBLIC.T"},
      {D::kSnowflake, "shop", "raw", "use schema mart.s; select * from t", "MART.S.T"},
      {D::kSnowflake, "shop", "raw", "use schema s; select * from t", "SHOP.S.T"},
      {D::kSnowflake, "shop", "raw", "use \"Mart\".s; select * from t", "Mart.S.T"},
      {D::kSnowflake, "shop", "raw", "create or replace database d2; select * from t",
       "D2.PUBLIC.T"},
      {D::kSnowflake, "shop", "raw",
       "use role r; use warehouse w; use secondary roles all; select * from t",
       "SHOP.RAW.T"},
      {D::kOracle, "", "", "alter session set current_schema = hr; select * from emp",
       "HR.EMP"},
      {D::kDb2, "", "admin", "set current schema = 'Pay'; select * from t", "Pay.T"},
      {D::kDb2, "", "admin", "set schema app; select * from t", "APP.T"},
      {D::kDb2, "", "admin", "set current sqlid = app; select * from t", "APP.T"},
      {D::kDb2, "", "admin", "set schema app; set schema user; select * from t",
       "ADMIN.T"},
      {D::kDb2, "", "admin", "set current path = x; select * from t", "ADMIN.T"},
      {D::kMysql, "", "", "use Shop; select * from t", "Shop.t"},
      {D::kMariadb, "", "", "use database shop; select * from t", "shop.t"},
      {D::kHive, "", "", "use Shop; select * from t", "shop.t"},
      {D::kMysql, "", "app", "select * from t; use shop; select * from u",
       "app.t; shop.u"},
      {D::kTsql, "master", "dbo", "use Sales; select * from t", "sales.dbo.t"},
      {D::kBigquery, "my-proj", "d", "set @@dataset_project_id = 'p'; select * from t",
       "p.d.t"},
      {D::kBigquery, "my-proj", "d", "set @@query_label = 'x'; select * from t",
       "my-proj.d.t"},
      {D::kSpark, "", "s", "set catalog c; select * from t", "c.s.t"},
      {D::kSpark, "", "", "use c2.s2; select * from t", "c2.s2.t"},
      {D::kSpark, "c", "", "use namespace n; select * from t", "c.n.t"},
      {D::kDatabricks, "", "s", "set catalog 'c'; select * from t", "c.default.t"},
      {D::kDatabricks, "", "", "use schema c.s; select * from t", "c.s.t"},
      {D::kDatabricks, "cat", "", "use database s; set path = x; select * from t",
       "cat.s.t"},
      {D::kTrino, "", "", "use c.s; select * from t", "c.s.t"},
      {D::kTrino, "hive", "s", "set session x = 1; select * from t", "hive.s.t"},
      {D::kDuckdb, "", "", "use db1; select * from t", "db1.main.t"},
      {D::kDuckdb, "", "", "use db1.s; select * from t", "db1.s.t"},
      {D::kDuckdb, "", "", "set search_path = 'db2.s2,x'; select * from t", "db2.s2.t"},
      {D::kDuckdb, "mem", "", "set schema = 'x'; select * from t", "mem.x.t"},
      {D::kSqlite, "", "main", "attach 'x.db' as x; select * from x.t, t", "x.t; main.t"},
      // Only the script's own statements move anything, not a routine's.
      {D::kMysql, "", "shop",
       "create procedure p() begin use other; select * from t; end; select * from u",
       "shop.t; shop.u"},
      {D::kPostgres, "", "public",
       "create function f() returns void as $$ begin set search_path to x; "
       "perform 1 from t; end $$ language plpgsql; select * from u",
       "public.t; public.u"},
      // A default that is absent fills nothing, nor what stands before it.
      {D::kPostgres, "shop", "", "select * from t, s.t", "t; shop.s.t"},
  });
}

// DuckDB's attached and used databases begin names of their own.
TEST(QualifiedNames, DuckdbDatabases) {
  // A name of two parts can start with a database or a schema. When the first part is an attached,
  // used or default database, main is filled in between, so f.t becomes f.main.t; otherwise it is
  // a schema of the default database, so a.t becomes mem.a.t. An attachment without AS goes by its
  // file name without directory and extension: 'data/g.db' is g.
  ExpectAll({
      {D::kDuckdb, "mem", "", "attach 'f.db' as f; select * from f.t", "f.main.t"},
      {D::kDuckdb, "mem", "", "attach 'data/g.db'; select * from g.t", "g.main.t"},
      {D::kDuckdb, "mem", "", "select * from a.t, mem.t", "mem.a.t; mem.main.t"},
      {D::kDuckdb, "", "", "use db1; select * from db1.t", "db1.main.t"},
  });
}

// Each dialect's temporary tables, from their creation to their drop.
TEST(QualifiedNames, TemporaryTables) {
  // The first row follows one table through its life: the create, the insert and the drop itself
  // all name pg_temp.t*, and only the select after the drop falls back to public.t. The Oracle and
  // Db2 rows set apart global temporary tables, which get the ordinary schema and no star, as in
  // HR.G and APP.G.
  ExpectAll({
      {D::kPostgres, "", "public",
       "create temp table t (x int); insert into t select * from s; drop table t; "
       "select * from t",
       "pg_temp.t*; pg_temp.t*; public.s; pg_temp.t*; public.t"},
      {D::kPostgres, "", "public",
       "select * into temporary table t2 from a; select * from t2",
       "pg_temp.t2*; public.a; pg_temp.t2*"},
      {D::kTsql, "sales", "dbo", "select * into #t from a; select * from tempdb..#t, ##g",
       "#t*; sales.dbo.a; #t*; ##g*"},
      {D::kSnowflake, "shop", "raw", "create temporary table t (x int); select * from t",
       "SHOP.RAW.T*; SHOP.RAW.T*"},
      {D::kMysql, "shop", "", "create temporary table t (x int); select * from t",
       "shop.t*; shop.t*"},
      {D::kOracle, "", "hr",
       "create private temporary table ora$ptt_x (x int); "
       "create global temporary table g (x int); select * from ora$ptt_x, g",
       "ORA$PTT_X*; HR.G; ORA$PTT_X*; HR.G"},
      {D::kDb2, "", "app",
       "declare global temporary table t (x int); "
       "create global temporary table g (x int); select * from t, g, session.t",
       "SESSION.T*; APP.G; SESSION.T*; APP.G; SESSION.T*"},
      {D::kBigquery, "p", "d", "create temp table t as select 1; select * from t",
       "_SESSION.t*; _SESSION.t*"},
      {D::kSpark, "", "s",
       "create temporary view v as select 1; create global temporary view g as "
       "select 1; select * from v, g, global_temp.g",
       "v*; global_temp.g*; v*; global_temp.g*; global_temp.g*"},
      {D::kDuckdb, "", "", "create temp table t (x int); select * from t, temp.t",
       "temp.main.t*; temp.main.t*; temp.main.t*"},
      {D::kSqlite, "", "main", "create temp table t (x int); select * from t, temp.t",
       "temp.t*; temp.t*; temp.t*"},
      {D::kGeneric, "", "", "create temporary table t (x int); select * from t",
       "t*; t*"},
  });
}

// Names longer than a full name, templates, strings and IDENTIFIER.
TEST(QualifiedNames, UnusualNames) {
  // A name that already has all its parts gets nothing in front. A template counts as one part
  // that is neither folded nor given defaults, so raw.{{ var('T') }} raises raw and leaves the
  // rest. The string inside IDENTIFIER is split, folded and completed like a written name:
  // 'Raw.Orders' becomes SHOP.RAW.ORDERS.
  ExpectAll({
      {D::kPostgres, "", "public", "select * from a.b.c.d", "a.b.c.d"},
      {D::kMysql, "", "shop", "select * from a.b.c", "a.b.c"},
      {D::kTsql, "db", "dbo", "select * from Srv.Db.Dbo.T", "srv.db.dbo.t"},
      {D::kSnowflake, "shop", "raw", "select * from {{ ref('Orders') }}",
       "\"{{ ref('Orders') }}\""},
      {D::kSnowflake, "shop", "raw", "select * from raw.{{ var('T') }}",
       "RAW.\"{{ var('T') }}\""},
      {D::kSnowflake, "shop", "", "select * from identifier('Raw.Orders')",
       "SHOP.RAW.ORDERS"},
      {D::kSnowflake, "shop", "", "select * from identifier('\"Raw\".Orders')",
       "SHOP.Raw.ORDERS"},
      // UNLOAD's query is read after its statement: its references come
      // before the statement's own, and each is still qualified.
      {D::kRedshift, "", "public",
       "unload ('select * from T') to 's3://x/'; select * from u", "public.t; public.u"},
  });
}

// Every table reference of the corpus has a qualified name, and no other.
TEST(QualifiedNames, CorpusReferencesAllHaveOne) {
  // Declared outside the loop and filled again for each statement, so the size checks below would
  // also catch entries left over from the statement before.
  QualifiedNames names;
  for (const corpus::Statement& s : corpus::Read(SQLTABLES_CORPUS_DIR)) {
    const std::string& script = s.text;
    const ScriptReferences refs = FindReferences(script);
    // Snowflake's rules are applied to every statement of the corpus, since the test asks whether
    // a name exists and not how it reads.
    QualifyNames(script, refs, {D::kSnowflake, "db", "s", Fold::kDialect}, names);
    // Must stop the test on a mismatch: the loop below indexes names.names up to the number of
    // references and would read past the end of a shorter list.
    ASSERT_EQ(names.names.size(), refs.references.size());
    ASSERT_EQ(names.statements.size(), refs.statements.size());
    for (std::size_t i = 0; i < refs.references.size(); ++i) {
      EXPECT_EQ(names.names[i].part_count == 0,
                refs.references[i].kind != RefKind::kTable)
          << script.substr(refs.references[i].offset, 40);
    }
  }
}

// Qualified as the library hands the references out, the statements told
// as they end: the names of the references held whole, and the statements'
// defaults, whatever the size of a statement.
TEST(QualifiedNames, QualifiedAsTheyCome) {
  // Writes what the sink is told in the same notation as Qualified, so the streamed and held
  // results can be compared as plain strings. `defaults` gets one entry for each Statement call,
  // ended by ";", so a statement missing, repeated or out of order changes the text.
  struct Found : QualifiedSink {
    std::string names, defaults;
    void Statement(const StatementInfo&, const CteName*, const std::string_view* database,
                   const std::string_view* schema) override {
      // A null pointer means there is no such default and is written "-", which keeps it apart
      // from an empty one: no database with schema s gives "-.s;".
      defaults += std::string(database ? *database : "-") + "." +
                  std::string(schema ? *schema : "-") + ";";
    }
    void QualifiedReference(const Reference& ref, const QualifiedNames* q) override {
      EXPECT_EQ(q == nullptr, ref.kind != RefKind::kTable);
      if (q == nullptr) return;
      if (!names.empty()) names += "; ";
      // The streamed form hands over one name at a time, at index 0, unlike the held form, where
      // the index is that of the reference.
      AppendQualifiedName(*q, q->names[0], names);
      if (q->names[0].temporary) names += '*';
    }
  };
  // One statement with 5001 table references, a and then t0, t1 and t2 in turn. The temporary t1
  // created afterwards reuses one of those names, so both readings must agree on where its life
  // begins and ends.
  std::string large = "use other; select * from a";
  for (int i = 0; i < 5000; ++i) large += ", t" + std::to_string(i % 3);
  large += "; create temp table t1 (x int); select * from t1; drop table t1; select * from t1";
  std::string corpus;
  // Joined into a single script, so defaults moved and temporary tables created by one statement
  // carry over to those after it.
  for (const corpus::Statement& s : corpus::Read(SQLTABLES_CORPUS_DIR)) corpus += s.text + ";\n";
  // A routine's block: its statements are handed out with its definition,
  // at its END.
  std::string block = "create procedure p() begin ";
  // The 3000 selects inside the body include t1, which the body then drops. The "use z" after the
  // END applies to the last select alone, so mixing up the routine's statements and the script's
  // would show in the names.
  for (int i = 0; i < 3000; ++i) block += "select * from t" + std::to_string(i % 4) + ";";
  block += " drop table t1; end; use z; select * from t1";
  // The rows point into the strings built above, which must not be changed from here on.
  const Case cases[] = {
      {D::kMysql, "db", "", large.c_str(), nullptr},
      {D::kPostgres, "", "public", "set search_path = s; create temp table t (a int); "
       "select * from t, u; create procedure p() begin select * from v; end; select * from w",
       nullptr},
      {D::kTsql, "sales", "dbo", "use x; select * from #t join y.z on 1", nullptr},
      {D::kSnowflake, "db", "s", corpus.c_str(), nullptr},
      {D::kMysql, "db", "", block.c_str(), nullptr},
      // The rest of an UNLOAD after the statements of its string: in the
      // UNLOAD's session, not in that of its USE.
      {D::kDuckdb, "", "", "unload ('use x; select * from a') join t; select * from u", nullptr},
  };
  for (const Case& c : cases) {
    Found found;
    FindQualifiedReferences(c.script, {c.dialect, c.database, c.schema, c.fold}, found);
    EXPECT_EQ(found.names, Qualified(c)) << DialectName(c.dialect);
    // The defaults in force at each statement, as the held form gives them.
    const ScriptReferences refs = FindReferences(c.script);
    QualifiedNames held;
    QualifyNames(c.script, refs, {c.dialect, c.database, c.schema, c.fold}, held);
    // Rebuilds from the held form the text that Found::Statement writes, with the has_ flags in
    // the place of null pointers.
    std::string defaults;
    for (const QualifiedNames::Defaults& d : held.statements) {
      defaults += std::string(d.has_database ? held.View(d.database) : "-") + "." +
                  std::string(d.has_schema ? held.View(d.schema) : "-") + ";";
    }
    EXPECT_EQ(found.defaults, defaults) << DialectName(c.dialect);
  }
  // Stopped after some statements: the references of those, in both
  // readings, though the sink is told statements in the first alone.
  struct Stopping : Found {
    // Overrides Statement to count only, so `defaults` stays empty here, while names are still
    // gathered by Found.
    explicit Stopping(std::size_t limit) : limit(limit) {}
    std::size_t limit, statements = 0;
    void Statement(const StatementInfo&, const CteName*, const std::string_view*,
                   const std::string_view*) override {
      ++statements;
    }
    // Turns false once `limit` statements have been told, and from then on no reference of a later
    // statement may arrive.
    bool KeepGoing() override { return statements < limit; }
  };
  // With a limit of 2 the reading ends after "use b", which has no table, leaving db.a. With 3 the
  // next select is included, and its c takes the new default: b.c. Every statement from there on
  // must stay out.
  for (const auto& [limit, names] : {std::pair{2, "db.a"}, std::pair{3, "db.a; b.c"}}) {
    Stopping stopping(limit);
    FindQualifiedReferences("select * from a; use b; select * from c; select * from d",
                            {D::kMysql, "db", "", Fold::kDialect}, stopping);
    EXPECT_EQ(stopping.names, names) << limit;
  }
}

// A name of more parts than a reader should hold split is made part by
// part, and its parts are those the held form gives: folded, quoted dots
// split where the dialect splits them, temporary names as they are.
// Where each part's @link begins (Oracle's t@remote): seen in no output
// but a dialect's fold of it, so checked on the splitter itself. "-" for
// a part with none.
TEST(QualifiedNames, PartLinks) {
  // A link begins at the first @ that is not the first byte of its part, and is counted from the
  // start of that part, not of the name. So "@a" has none, "@a@b" has one at 2, and in "db.t@x@y"
  // the second part's is at 1.
  const struct {
    const char* name;
    const char* parts;  // each part, "|" between them
    const char* links;  // each part's link, "," between them
  } cases[] = {
      {"a@b", "a@b", "1"},        {"@a", "@a", "-"},        {"@a@b", "@a@b", "2"},
      {"a@@", "a@@", "1"},        {"@", "@", "-"},          {"a.@b", "a|@b", "-,-"},
      {"x.y@z.", "x|y@z|", "-,1,-"}, {"", "", "-"},          {"db.t@x@y", "db|t@x@y", "-,1"},
      {"a..b@", "a||b@", "-,-,1"},
  };
  for (const auto& c : cases) {
    // Built by hand with no script behind it; the length is set to that of the text so the two
    // agree.
    Reference ref;
    ref.text = c.name;
    ref.length = ref.text.size();
    std::string text;
    std::vector<qualify::Part> parts;
    // The parts hold offsets into `text`, not characters of their own, so they are read back
    // through it below.
    qualify::SplitReference(ref, false, text, parts);
    std::string got_parts, got_links;
    for (const qualify::Part& part : parts) {
      // The first part is told by its address, not by whether the output is still empty, because a
      // part may be empty itself: "a..b@" must give "a||b@", with a separator around the empty
      // middle.
      if (&part != &parts.front()) {
        got_parts += '|';
        got_links += ',';
      }
      got_parts += text.substr(part.offset, part.length);
      got_links += part.link == qualify::Part::kNoLink ? "-" : std::to_string(part.link);
    }
    EXPECT_EQ(got_parts, c.parts) << c.name;
    EXPECT_EQ(got_links, c.links) << c.name;
  }
}

// A table name arrives by one of two calls, whole through QualifiedReference or in pieces through
// LongQualifiedReference. The joined text must match Qualified either way, and the count of long
// names shows which way was taken.
TEST(QualifiedNames, LongNamesPartByPart) {
  struct Found : QualifiedPartsSink {
    std::string names;
    int long_names = 0;
    // Called once for each table by both handlers, before anything is appended, so whole and long
    // names share one list in the order they arrive.
    void Next() {
      if (!names.empty()) names += "; ";
    }
    void QualifiedReference(const Reference&, const QualifiedNames* q) override {
      if (q == nullptr) return;
      Next();
      AppendQualifiedName(*q, q->names[0], names);
      if (q->names[0].temporary) names += '*';
    }
    // The parts come through a callback, one at a time. `first` is true for the first of them
    // alone, the one with no dot before it. The temporary mark belongs to the whole name and so
    // follows the last part.
    void LongQualifiedReference(const Reference&, const LongQualifiedName& name) override {
      Next();
      ++long_names;
      bool first = true;
      name.ForEachPart([&](std::string_view part) {
        AppendQualifiedPart(part, first, names);
        first = false;
      });
      if (name.temporary()) names += '*';
    }
  };
  // Starts from one copy and adds n - 1 more, so ("a", ".", 3) gives a.a.a; an n below 1 still
  // gives one copy.
  auto repeat = [](const std::string& part, const char* dot, int n) {
    std::string name = part;
    for (int i = 1; i < n; ++i) name += dot + part;
    return name;
  };
  const std::string plain = "select * from " + repeat("Ab", ".", 40);
  // Each quoted part holds a dot of its own and has blanks around the separators, neither of which
  // may change the count of 20 parts. The joined name has 17 and must count as long too, hence the
  // 2 expected.
  const std::string spaced = "select * from " + repeat("\"x.Y\"", " . ", 20) + " join " +
                             repeat("a", ".", 17) + " on 1";
  const std::string quoted_dots = "select * from `" + repeat("p", ".", 30) + "`";
  // The same 30 pieces as above, but in Postgres the quotes make them a single part with dots in
  // it, so no long name is expected, while BigQuery splits its backquoted one.
  const std::string one_quoted = "select * from \"" + repeat("p", ".", 30) + "\"";
  const std::string temporary = "create temp table " + repeat("t", ".", 20) +
                                " (a int); select * from " + repeat("t", ".", 20);
  const std::string linked = "select * from " + repeat("a", ".", 20) + "@Remote";
  // In T-SQL a name ending in a # table loses everything before that part, so 20 qualifiers shrink
  // to #t and the name arrives whole.
  const std::string hashed = "select * from " + repeat("a", ".", 20) + ".#t";
  const std::string identifier = "select * from identifier('" + repeat("Q", ".", 18) + "')";
  const std::string late =
      "unload ('use x; select * from a') join " + repeat("a", ".", 20) + "; select * from u";
  // MySQL leaves a temporary table under its written name, so both the create and the drop are
  // long and 2 are expected. The final t is a different, short name that must not be taken for the
  // dropped one.
  const std::string dropped = "create temp table " + repeat("t", ".", 18) +
                              " (a int); drop table " + repeat("t", ".", 18) + "; select * from t";
  const struct {
    Case c;
    int long_names;
  } cases[] = {
      {{D::kPostgres, "db", "s", plain.c_str(), nullptr}, 1},
      {{D::kSnowflake, "db", "s", spaced.c_str(), nullptr}, 2},
      {{D::kBigquery, "p", "d", quoted_dots.c_str(), nullptr}, 1},
      {{D::kPostgres, "db", "s", one_quoted.c_str(), nullptr}, 0},
      // Created temporary: its place and its last part, held.
      {{D::kPostgres, "db", "s", temporary.c_str(), nullptr}, 1},
      {{D::kDuckdb, "db", "s", temporary.c_str(), nullptr}, 1},
      {{D::kOracle, "db", "s", linked.c_str(), nullptr}, 1},
      {{D::kTsql, "db", "dbo", hashed.c_str(), nullptr}, 0},
      {{D::kSnowflake, "db", "s", identifier.c_str(), nullptr}, 1},
      {{D::kMysql, "db", "", dropped.c_str(), nullptr}, 2},
      {{D::kGeneric, "", "", plain.c_str(), nullptr, Fold::kUpper}, 1},
      // Handed out late, after the statements of UNLOAD's string.
      {{D::kDuckdb, "db", "", late.c_str(), nullptr}, 1},
  };
  for (const auto& [c, long_names] : cases) {
    Found found;
    FindQualifiedReferences(c.script, {c.dialect, c.database, c.schema, c.fold}, found);
    EXPECT_EQ(found.names, Qualified(c)) << c.script;
    // Checked apart from the text, because the names would read the same if a long one had been
    // handed over whole.
    EXPECT_EQ(found.long_names, long_names) << c.script;
  }
}

}  // namespace
}  // namespace sqltables
