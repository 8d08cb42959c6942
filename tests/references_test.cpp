// Table references: every table a script reads or writes.
#include <gtest/gtest.h>
#include <pthread.h>

#include <string>
#include <string_view>
#include <vector>

#include "corpus.h"
#include "blocks/pass_forms.h"
#include "references/lexer/block_bits.h"
#include "references/keywords.h"
#include "references/references.h"
#include "references/scanner/scanner.h"

namespace sqltables {
namespace {

// "role kind name [alias] clause" for each reference, joined by "; ".
std::string Describe(const ScriptReferences& refs) {
  // Builds the string that nearly all tests here compare. The "; " goes in front of each reference
  // but the first, so a script without references gives an empty string, which is what an expected
  // "" in the case tables means. Offsets, depths, statement numbers and diagnostics are left out,
  // so a test that cares about those must check them itself.
  std::string out;
  for (const Reference& r : refs.references) {
    if (!out.empty()) out.append("; ");
    out.append(RoleName(r.role)).append(" ").append(KindName(r.kind));
    out.append(" ").append(DisplayName(r));
    // The alias sits between name and clause without any mark of its own: "read table a p from" is
    // table a with alias p, and "read table a from" has none.
    if (r.has_alias) out.append(" ").append(r.alias);
    out.append(" ").append(ClauseName(r.clause));
  }
  return out;
}

// The references hold views into `script`, so it must stay alive until the inner Describe has
// copied what it needs. The returned string owns its bytes and may outlive the script.
std::string Describe(std::string_view script) {
  return Describe(FindReferences(script));
}

// One row of a case table. `expected` is written in the format of Describe, with the references in
// the order they are reported, so a change of order fails a case just as a wrong name does.
struct Case {
  const char* script;
  const char* expected;
};

// EXPECT rather than ASSERT lets the remaining rows run after one fails, and the script is added
// to the message because all rows share one source line. Comparing the whole string also catches a
// reference too many, not just a missing one.
void ExpectAll(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(Describe(c.script), c.expected) << c.script;
  }
}

// Every keyword is found in any case, whether the bytes after it may be
// read (a word inside a script) or not (a word that ends the script); a
// word that differs in its first or last byte, or in length, is not it.
TEST(References, KeywordsFoundInAnyCase) {
  using refs::Kw;
  // The keyword table is expanded once more, with a macro that keeps the name and drops the flags.
  // A keyword added to SQLTABLES_KEYWORDS is therefore tested without an edit here.
  const std::vector<Kw> keywords = {
#define SQLTABLES_TEST_KEYWORD(name, flags) Kw::name,
      SQLTABLES_KEYWORDS(SQLTABLES_TEST_KEYWORD)
#undef SQLTABLES_TEST_KEYWORD
  };
  for (const Kw k : keywords) {
    const std::string lower(refs::KeywordLowerName(k));
    // Three spellings are tried. `mixed` has capitals at even positions only, so "select" gives
    // "SeLeCt". The range check keeps bytes that are not letters as they are, since taking 32 from
    // them would make another word.
    std::string upper = lower, mixed = lower;
    for (std::size_t i = 0; i < lower.size(); ++i) {
      if (lower[i] >= 'a' && lower[i] <= 'z') {
        upper[i] = static_cast<char>(lower[i] - 32);
        if (i % 2 == 0) mixed[i] = upper[i];
      }
    }
    for (const std::string& word : {lower, upper, mixed}) {
      // The 20 blanks give the lookup bytes it may read behind the word. The view is then cut back
      // to the word, and the second argument says how many bytes may be read from its start: 24
      // for "from".
      const std::string padded = word + std::string(20, ' ');
      EXPECT_EQ(refs::LookUpKeyword(word), k) << word;
      EXPECT_EQ(refs::LookUpKeyword(std::string_view(padded).substr(0, word.size()),
                                    padded.size()), k)
          << word;
      // Four near misses of the word: one byte too many, and a '9' as first, middle or last byte.
      // For "from" they are "fromx", "9rom", "fr9m" and "fro9". In a word of two letters the
      // middle one equals the last one, which does no harm.
      std::string longer = word, first = word, middle = word, last = word;
      longer.push_back('x');
      first.front() = '9';
      middle[word.size() / 2] = '9';
      last.back() = '9';
      // A NUL after the word is no byte of it, though the index pads words
      // with zeros.
      const std::string nul = word + std::string(1, '\0') + padded;
      for (const std::string& near : {longer, first, middle, last}) {
        // Each near miss is looked up twice as well, alone and with readable bytes behind it, so
        // that both ways of reading a word must refuse it.
        const std::string inside = near + padded;
        // The check is "not k" and not "no keyword", because a near miss of one keyword may happen
        // to spell another.
        EXPECT_NE(refs::LookUpKeyword(near), k) << near;
        EXPECT_NE(refs::LookUpKeyword(std::string_view(inside).substr(0, near.size()),
                                      inside.size()),
                  k)
            << near;
      }
      // The view is one byte longer than the word and ends in the NUL. For "from" it covers 5 of
      // 29 readable bytes. A lookup that compared only zero-padded bytes and forgot the length
      // would take it for the keyword.
      EXPECT_NE(refs::LookUpKeyword(std::string_view(nul).substr(0, word.size() + 1),
                                    nul.size()),
                k)
          << word;
    }
  }
  // The loop proves only that a near miss is not the keyword it came from. These two prove that a
  // word outside the table gives kNone.
  EXPECT_EQ(refs::LookUpKeyword("tables"), Kw::kNone);
  EXPECT_EQ(refs::LookUpKeyword("x"), Kw::kNone);
}

// A tour of the main rules, one script for each. The later tests take the same rules one at a
// time, so a failure here together with one below is best studied below.
TEST(References, DesignExamples) {
  // Three rows are easy to misread. In "with t as (select * from t)" the inner t is a table,
  // because without a recursive union a CTE does not see itself. The DELETE through CTE d reports
  // the write twice, once for d and once for dbo.T beneath it. In "update t set x = 1\ndelete from
  // u" the second statement starts without a ";".
  ExpectAll({
      {"select * from a join b on a.id = b.id where b.x in (select x from c)",
       "read table a from; read table b join; read table c where"},
      {"with s as (select * from t) select * from s join u on s.k = u.k",
       "read table t with; read cte s from; read table u join"},
      {"with t as (select * from t) select * from t",
       "read table t with; read cte t from"},
      {"with r as (select 1 n union all select n + 1 from r where n < 9) "
       "select * from r",
       "read cte r with; read cte r from"},
      {"insert into r.daily select * from o.orders o",
       "write table r.daily into; read table o.orders o from"},
      {"update t set x = s.x from s where t.id = s.id",
       "write table t other; read table s from"},
      {"update a join b on a.k = b.k set a.v = b.v",
       "write table a other; read table b join"},
      {";with d as (select *, row_number() over (partition by k order by id) n "
       "from dbo.T) delete from d where n > 1",
       "read table dbo.T with; write cte d from; write table dbo.T from"},
      {"merge into t using (select * from s) x on t.k = x.k when matched then "
       "update set v = x.v",
       "write table t into; read table s using"},
      {"create table t2 as select a from t1; drop table t1",
       "write table t2 other; read table t1 from; ddl table t1 other"},
      {"select * from [db]..[Order Details] od with (nolock)",
       "read table [db]..[Order Details] od from"},
      {"select * from dbo.Orders(nolock) o", "read table dbo.Orders o from"},
      {"select * from `my-project.ds.t`, unnest(arr) u",
       "read table `my-project.ds.t` from; read function unnest u from"},
      {"select * from t, t.items i", "read table t from; read path t.items i from"},
      {"select 'from x' from t -- from y", "read table t from"},
      {"select extract(year from d) from t where a is distinct from b",
       "read table t from"},
      {"select * from (select * from a) a join b using (k)",
       "read table a from; read table b join"},
      {"select * from {{ ref('orders') }} o",
       "read table {{ ref('orders') }} o from"},
      {"copy into @stage/out from (select * from t)",
       "write location @stage/out into; read table t other"},
      {"update t set x = 1\ndelete from u", "write table t other; write table u from"},
      {"select * from t where x = 'unclosed", "read table t from"},
  });
}

// Checks the fields that Describe hides. In the first script the name starts at byte 14 and is 21
// bytes long, quotes and both dots included.
TEST(References, FieldsOfAReference) {
  const std::string script = "select * from [db]..[Order Details] od";
  const ScriptReferences refs = FindReferences(script);
  // ASSERT is needed before the index: with an empty list, references[0] would be read out of
  // bounds and the test could crash instead of failing.
  ASSERT_EQ(refs.references.size(), 1u);
  const Reference& r = refs.references[0];
  EXPECT_EQ(script.substr(r.offset, r.length), "[db]..[Order Details]");
  EXPECT_EQ(r.text.data(), script.data() + r.offset);  // a view, not a copy
  std::vector<std::string> parts;
  AppendNameParts(r, parts);
  // The two dots in a row leave an empty part between them, and it is kept. Callers can thus tell
  // `db..t` from `db.t`, and the table stays the third part. The brackets are gone from the parts.
  EXPECT_EQ(parts, (std::vector<std::string>{"db", "", "Order Details"}));

  // The script is a literal, which lives as long as the program, so the views in `spaced` stay
  // valid after the call. A temporary std::string in its place would leave them dangling.
  const ScriptReferences spaced =
      FindReferences("select * from db /* x */ . \"My \"\"T\"\"\"");
  ASSERT_EQ(spaced.references.size(), 1u);
  EXPECT_EQ(DisplayName(spaced.references[0]), "db.\"My \"\"T\"\"\"");
  // AppendNameParts adds to the vector and does not empty it, hence the clear. Here the parts lose
  // their quotes and the doubled quote becomes a single one, whereas DisplayName above keeps both.
  parts.clear();
  AppendNameParts(spaced.references[0], parts);
  EXPECT_EQ(parts, (std::vector<std::string>{"db", "My \"T\""}));

  const ScriptReferences strings = FindReferences(
      "select * from 'data.csv' d, identifier('db.s.t')");
  ASSERT_EQ(strings.references.size(), 2u);
  parts.clear();
  // Two calls without a clear in between collect the parts of both references. The dot in
  // 'data.csv' does not split the name, but the string inside identifier(...) is split at its
  // dots, so the result is one part followed by three.
  AppendNameParts(strings.references[0], parts);
  AppendNameParts(strings.references[1], parts);
  EXPECT_EQ(parts, (std::vector<std::string>{"data.csv", "db", "s", "t"}));
}

// Depth counts the subqueries around a reference, not the references above it. Table c lies inside
// "(select y" and "(select z" and so has depth 2, though "(select y" names no table of its own.
// The order is that of the script, so a comes before b.
TEST(References, Depths) {
  const ScriptReferences refs = FindReferences(
      "select (select 1 from a) from b where x in (select y from (select z "
      "from c) q)");
  std::vector<std::uint32_t> depths;
  for (const Reference& r : refs.references) depths.push_back(r.depth);
  EXPECT_EQ(depths, (std::vector<std::uint32_t>{1, 0, 2}));
}

// A name is looked up in the WITH lists that are open at that place. In the last row c is a CTE
// inside the EXISTS and a table in the IN that follows, because the list ends with its
// parenthesis. The INSERT rows show that a WITH may stand before the INSERT or after the target.
TEST(References, CteScopes) {
  ExpectAll({
      // A WITH inside a subquery is seen only inside it.
      {"select * from (with x as (select 1) select * from x) s, x",
       "read cte x from; read table x from"},
      // A later CTE sees an earlier one; the main query sees both.
      {"with a as (select * from t), b as (select * from a) select * from b",
       "read table t with; read cte a with; read cte b from"},
      // Under RECURSIVE a CTE sees itself in its first branch too.
      {"with recursive r as (select * from r) select 1",
       "read cte r with"},
      // Case does not matter unless both names are quoted.
      {"with \"T\" as (select 1) select * from t, \"t\", \"T\"",
       "read cte t from; read table \"t\" from; read cte \"T\" from"},
      // An INSERT target is a table even when a CTE has its name.
      {"with t as (select * from s) insert into t select * from t",
       "read table s with; write table t into; read cte t from"},
      {"insert into t with s as (select * from u) select * from s",
       "write table t into; read table u with; read cte s from"},
      {"select * from b where exists (with c as (select 1) select * from c) "
       "and y in (select * from c)",
       "read table b from; read cte c where; read table c where"},
  });
}

TEST(References, Roles) {
  ExpectAll({
      {"insert overwrite table t partition (p=1) select * from s",
       "write table t into; read table s from"},
      {"insert ignore into t values (1)", "write table t into"},
      {"replace into t select * from s", "write table t into; read table s from"},
      {"insert all into a values (1) into b values (2) select * from s",
       "write table a into; write table b into; read table s from"},
      {"from s insert into a select x insert into b select y",
       "read table s from; write table a into; write table b into"},
      {"load data local inpath '/x.csv' overwrite into table t",
       "read location '/x.csv' other; write table t into"},
      {"delete from t using s where t.id = s.id",
       "write table t from; read table s using"},
      {"delete a, b from a join b on a.k = b.k",
       "write table a from; write table b join"},
      // A target names the item of its name, quoted or not, part by part.
      {"delete j.I from \"j\".\"I\" join k on 1", "write table \"j\".\"I\" from; read table k join"},
      {"delete a.b from a /* c */ . b join u on 1", "write table a.b from; read table u join"},
      {"update x set v = 1 from t x join u on u.k = x.k",
       "write table t x from; read table u join"},
      {"update a, b set b.v = a.v", "read table a other; write table b other"},
      {"delete from t output deleted.* into log",
       "write table t from; write table log into"},
      {"merge t using s on t.k = s.k when not matched then insert values (s.k)",
       "write table t into; read table s using"},
      {"create view v as select * from t", "write table v other; read table t from"},
      {"create table t (id int references p(id))",
       "ddl table t other; ddl table p other"},
      {"create table t like s", "ddl table t other; ddl table s other"},
      {"create table t clone s", "write table t other; read table s other"},
      {"create table t as (select * from s)", "write table t other; read table s from"},
      {"(select * from a) union (select * from b)", "read table a from; read table b from"},
      {"alter table t rename to u", "ddl table t other; ddl table u other"},
      {"alter table t rename column a to b", "ddl table t other"},
      {"alter table t exchange partition (p=1) with table s",
       "write table t other; read table s other"},
      {"alter table t swap with s", "write table t other; read table s other"},
      {"drop table if exists a, b cascade", "ddl table a other; ddl table b other"},
      {"drop index i on t", "ddl table t other"},
      {"create unique index i on t (c)", "ddl table t other"},
      {"truncate table t", "write table t other"},
      {"copy t from '/tmp/t.csv'", "write table t other; read location '/tmp/t.csv' from"},
      {"copy t to '/tmp/t.csv'", "read table t other; write location '/tmp/t.csv' other"},
      {"copy into t from @stage", "write table t into; read location @stage from"},
      {"grant select on table t to alice", "ddl table t other"},
      {"grant select on schema s to alice", ""},
      {"revoke all on t from bob", "ddl table t other"},
      {"comment on column t.c is 'x'", "ddl table t other"},
      {"analyze t", "ddl table t other"},
      {"refresh materialized view v", "write table v other"},
      {"select * into t2 from t1", "write table t2 into; read table t1 from"},
      {"select a, b into x, y from t1", "read table t1 from"},
      {"select * into @v from t1", "read table t1 from"},
      {"select * into outfile '/tmp/x' from t1",
       "write location '/tmp/x' into; read table t1 from"},
      {"explain analyze select * from t", "read table t from"},
      {"show tables from db", ""},
      {"unload ('select * from venue') to 's3://b/p'",
       "read table venue from; write location 's3://b/p' other"},
  });
}

// Statements of the warehouse and lake dialects (DuckDB, Redshift, Trino,
// Spark and Databricks, Hive): the words that tell a table from a mode, a
// database, a prepared statement or a file format.
TEST(References, WarehouseStatements) {
  ExpectAll({
      {"create table t (a int) stored as orc location '/d/t'",
       "ddl table t other; ddl location '/d/t' other"},
      {"create table t stored as parquet as select * from s",
       "write table t other; read table s from"},
      {"create external schema x from data catalog database 'db'", ""},
      {"sync table main.s.t from hive_metastore.s.t dry run",
       "ddl table main.s.t other; ddl table hive_metastore.s.t other"},
      {"convert to delta parquet.`/data/t`", "ddl location parquet.`/data/t` other"},
      {"generate symlink_format_manifest for table db.t", "ddl table db.t other"},
      {"select convert(int, x) from t; generate series", "read table t from"},
      {"create database d from share p.s", ""},
      {"alter table t append from s", "write table t other; read table s other"},
      {"alter table t add partition (d = 1) location '/d/1'",
       "ddl table t other; ddl location '/d/1' other"},
      {"alter table t partition (d = 1) rename to partition (d = 2)",
       "ddl table t other"},
      {"alter index i on t rebuild", "ddl table t other"},
      {"alter index i rename to j", ""},
      {"create index i on table t (a) as 'compact'", "ddl table t other"},
      {"analyze compression t", "ddl table t other"},
      {"analyze compression", ""},
      {"analyze tables in db compute statistics", ""},
      {"vacuum delete only t to 75 percent", "ddl table t other"},
      {"vacuum sort only t; vacuum reindex u",
       "ddl table t other; ddl table u other"},
      {"vacuum sort", "ddl table sort other"},
      {"describe input q; describe output q", ""},
      {"describe input", "ddl table input other"},
      {"describe history t; describe detail u",
       "ddl table t other; ddl table u other"},
      {"describe query select * from t", "read table t from"},
      {"describe query", "ddl table query other"},
      {"copy from database a to b", ""},
      {"summarize t", "read table t other"},
      {"unpivot t on a, b into name n value v", "read table t from"},
      {"pivot t on a, b using sum(x)", "read table t from"},
      {"export database 'dir' (format parquet); import database 'dir'",
       "write location 'dir' other; read location 'dir' other"},
      {"export table t partition (d = 1) to '/x'",
       "read table t other; write location '/x' other"},
      {"import external table t from '/x' location '/y'",
       "write table t other; read location '/x' other; ddl location '/y' other"},
      {"import from '/x'", "read location '/x' other"},
      {"import foreign schema s from server srv into l", ""},
      {"restore table t to version as of 3", "write table t other"},
      {"fsck repair table t; unlock table u; unlock tables",
       "ddl table t other; ddl table u other"},
      {"attach rls policy p on t to role r; detach masking policy m on u (c) from public",
       "ddl table t other; ddl table u other"},
      {"alter datashare ds add table t, u; alter datashare ds add schema s",
       "ddl table t other; ddl table u other"},
      {"desc datashare ds; describe catalog c; describe share",
       "ddl table share other"},
      {"refresh streaming table t; reorg table u apply (purge)",
       "write table t other; ddl table u other"},
  });
}

// What may stand where a table is expected. The FROM inside trim, substring or extract starts no
// clause. Parentheses around a join are not a subquery, so a, b and c are all reported. After
// "join c on c.k = b.k" the comma returns to the FROM list, which is why d has the clause "from"
// and not "join".
TEST(References, TablePositions) {
  ExpectAll({
      {"select * from a, lateral (select * from b where b.k = a.k) x",
       "read table a from; read table b from"},
      {"select * from t cross join unnest(t.arr) with ordinality as u (v, n)",
       "read table t from; read function unnest u join"},
      {"select * from t lateral view explode(t.arr) x as c1, c2",
       "read table t from; read function explode x from"},
      {"select * from ((a left join b on a.k = b.k) left join c on c.k = a.k)",
       "read table a from; read table b join; read table c join"},
      {"select * from (values (1, 2)) as v(a, b)", ""},
      {"select * from table(generator(rowcount => 10)) g", "read function generator from"},
      {"select * from t tablesample system (10) s", "read table t from"},
      {"select * from t for system_time as of '2020-01-01' x",
       "read table t from"},
      {"select * from a pivot (sum(v) for k in ('x', 'y')) p", "read table a p from"},
      {"select * from t@remote, ..u, only v", "read table t@remote from; read table ..u from; read table v from"},
      {"select * from @tbl t, :bind", "read variable @tbl t from; read variable :bind from"},
      {"select * from @%t, @~/dir", "read location @%t from; read location @~/dir from"},
      {"select * from parquet.`/data/x`", "read location parquet.`/data/x` from"},
      {"select trim(both ' ' from s), substring(s from 2) from t",
       "read table t from"},
      {"select * from a join b using (k) join c on c.k = b.k, d",
       "read table a from; read table b join; read table c join; read table d from"},
      {"table t", "read table t from"},
      {"from t select x", "read table t from"},
  });
}

// A word that acts as a keyword after a table (t FINAL, t SAMPLE (10),
// t PIVOT (...), a LEFT SEMI JOIN b) is a table's name wherever a name
// stands: dbt models often end in "final as (...) select * from final".
TEST(References, KeywordsThatMayNameATable) {
  const std::vector<Case> shapes = {
      {"select * from W", "read table W from"},
      {"select * from W.t, db.W", "read table W.t from; read table db.W from"},
      {"select * from a join W x on a.k = x.k", "read table a from; read table W x join"},
      {"select * from W where a = 1", "read table W from"},
      {"with W as (select * from t) select * from W", "read table t with; read cte W from"},
      {"insert into W select 1", "write table W into"},
      {"insert into W (a) values (1)", "write table W into"},
      {"update W set a = 1", "write table W other"},
      {"delete from W where a = 1", "write table W from"},
      {"merge into W using s on W.k = s.k when matched then delete",
       "write table W into; read table s using"},
      {"create table W (a int)", "ddl table W other"},
      {"drop table W", "ddl table W other"},
      {"truncate table W", "write table W other"},
  };
  std::vector<std::string> words;
  using refs::kEndsItem, refs::kMayName, refs::kStarts;
#define SQLTABLES_TEST_MAY_NAME(name, flags) \
  if ((flags) & refs::kMayName) words.emplace_back(refs::KeywordLowerName(refs::Kw::name));
  SQLTABLES_KEYWORDS(SQLTABLES_TEST_MAY_NAME)
#undef SQLTABLES_TEST_MAY_NAME
  ASSERT_GE(words.size(), 10u);
  const auto with_word = [](std::string text, const std::string& word) {
    for (std::size_t p; (p = text.find('W')) != std::string::npos;) text.replace(p, 1, word);
    return text;
  };
  for (const std::string& word : words) {
    for (const Case& c : shapes) {
      const std::string script = with_word(c.script, word);
      EXPECT_EQ(Describe(script), with_word(c.expected, word)) << script;
    }
  }
  // A word that may begin a statement names a FROM item where a FROM list
  // goes on after it, and a qualifier where a dot does.
  ExpectAll({
      {"select * from update", "read table update from"},
      {"select * from a join delete on a.k = delete.k",
       "read table a from; read table delete join"},
      {"select * from merge, truncate where 1 = 1",
       "read table merge from; read table truncate from"},
      {"select * from t\nupdate u set a = 1", "read table t from; write table u other"},
      {"select * from t\ndelete from u", "read table t from; write table u from"},
  });
  // After a table they still act, and LOCAL is a name but in Hive's
  // INSERT OVERWRITE LOCAL DIRECTORY.
  ExpectAll({
      {"select * from t final", "read table t from"},
      {"select * from t sample (10)", "read table t from"},
      {"select * from t cross apply f(t.x) y outer apply g(y.z) z",
       "read table t from; read function f y join; read function g z join"},
      {"select * from t partition (p1), u", "read table t from; read table u from"},
      {"select * from t left semi join u on 1", "read table t from; read table u join"},
      {"insert into local select 1", "write table local into"},
      {"insert overwrite local directory '/tmp/x' select * from t",
       "write location '/tmp/x' into; read table t from"},
  });
}

// The caller may stop the reading after any statement of the script (a
// routine's body counted with its statement): the result is then the part
// of the whole one that those statements give.
TEST(References, ReadingStopsWhenTheCallerSays) {
  const std::string script =
      "with c as (select * from a) select * from c, (b;\n"
      "create function f() returns int as $$ begin insert into x values (1);"
      " update y set z = 1; end $$ language plpgsql;\n"
      "insert into w select * from v; drop table u";
  const ScriptReferences whole = FindReferences(script);
  // Where each statement of the script itself ends, its body included.
  std::vector<std::size_t> ends;
  for (const StatementInfo& s : whole.statements) {
    const std::size_t end = s.offset + s.length;
    if (ends.empty() || s.offset >= ends.back()) ends.push_back(end);
  }
  ASSERT_EQ(ends.size(), 4u);
  struct Stop {
    std::size_t after;
    std::size_t told = 0;
  };
  for (std::size_t after = 0; after < ends.size(); ++after) {
    Stop stop{after};
    ScriptReferences part;
    FindReferences(script, part, [](void* context, const ScriptReferences&) {
      auto& s = *static_cast<Stop*>(context);
      return s.told++ < s.after;
    }, &stop);
    EXPECT_EQ(stop.told, after + 1);
    const auto before_end = [&](std::size_t offset) { return offset < ends[after]; };
    std::size_t statements = 0, refs = 0;
    while (statements < whole.statements.size() &&
           before_end(whole.statements[statements].offset)) {
      ++statements;
    }
    while (refs < whole.references.size() && before_end(whole.references[refs].offset)) ++refs;
    EXPECT_EQ(part.statements.size(), statements) << after;
    ASSERT_EQ(part.references.size(), refs) << after;
    for (std::size_t i = 0; i < refs; ++i) {
      EXPECT_EQ(DisplayName(part.references[i]), DisplayName(whole.references[i]));
      EXPECT_EQ(part.references[i].role, whole.references[i].role);
    }
    EXPECT_EQ(part.diagnostics.size(), whole.diagnostics.size()) << after;
  }
}

// IDENTIFIER('…') names the table its string holds in every table
// position; any other argument (a variable, a placeholder, an expression)
// leaves the table to be known when the script runs: a variable.
TEST(References, IdentifierCallsInEveryPosition) {
  const std::vector<Case> positions = {
      {"select * from W x", "read K N x from"},
      {"select * from a join W on 1", "read table a from; read K N join"},
      {"insert into W select 1", "write K N into"},
      {"update W set a = 1", "write K N other"},
      {"delete from W where a = 1", "write K N from"},
      {"merge into W using s on 1 when matched then delete",
       "write K N into; read table s using"},
      {"truncate table W", "write K N other"},
      {"create table W (a int)", "ddl K N other"},
      {"drop table W", "ddl K N other"},
  };
  struct Form {
    const char* call;
    const char* kind;
    const char* name;
  };
  const Form forms[] = {
      {"identifier('db.t')", "table", "'db.t'"},
      {"IDENTIFIER($tbl)", "variable", "$tbl"},
      {"identifier(:name)", "variable", ":name"},
      {"identifier(?)", "variable", "?"},
      {"identifier('db.' || $t)", "variable", "'db.' || $t"},
  };
  const auto replace = [](std::string text, char what, const std::string& with) {
    for (std::size_t p; (p = text.find(what)) != std::string::npos;) text.replace(p, 1, with);
    return text;
  };
  for (const Form& f : forms) {
    for (const Case& c : positions) {
      const std::string script = replace(c.script, 'W', f.call);
      const std::string expected = replace(replace(c.expected, 'K', f.kind), 'N', f.name);
      EXPECT_EQ(Describe(script), expected) << script;
    }
  }
  const ScriptReferences refs = FindReferences("select * from identifier('a' || :b) x");
  ASSERT_EQ(refs.references.size(), 1u);
  std::vector<std::string> parts;
  AppendNameParts(refs.references[0], parts);
  EXPECT_EQ(parts, std::vector<std::string>{"'a' || :b"});
  EXPECT_EQ(DisplayName(refs.references[0]), "'a' || :b");
}

TEST(References, DialectSpellings) {
  // In 'O\'Neil' a backslash taken as a plain byte would leave the last quote of the script open,
  // so the reading as an escape is chosen. The byte order mark and the no-break space C2 A0 count
  // as blanks. Their literals are split before "from" because a hex escape in C++ takes in every
  // hex digit that follows, and f is one.
  ExpectAll({
      {"select * from \"s\".\"T\", `db`.`t`, [x].[y z], \"a\"\"b\"",
       "read table \"s\".\"T\" from; read table `db`.`t` from; read table "
       "[x].[y z] from; read table \"a\"\"b\" from"},
      {"select * from ${db}.t, my-project.ds.t2",
       "read table ${db}.t from; read table my-project.ds.t2 from"},
      {"select * from #temp, ##global, serial#", "read table #temp from; read "
       "table ##global from; read table serial# from"},
      {"select E'it\\'s from x', N'from y' from t", "read table t from"},
      {"select $$ from x $$, $tag$ from y $tag$ from t", "read table t from"},
      {"select 1 # from x\nfrom t", "read table t from"},
      {"select /* /* from x */ from y */ 1 from t", "read table t from"},
      {"select /* unclosed /* nest */ 1 from t", "read table t from"},
      {"\xEF\xBB\xBF" "select\xC2\xA0*\xC2\xA0" "from\xC2\xA0" "t", "read table t from"},
      {"{% if x %}select * from t{% endif %} {# from y #}", "read table t from"},
      {"select 'O\\'Neil' from t where x = 'a'", "read table t from"},
  });
}

// A name is its own bytes where it stands, and its statement holds it: a
// hyphenated name at the end, IDENTIFIER( left open, a byte-order mark that
// a name begins with inside the script, a # that ends a name (no comment
// there, as it is none where it stands).
TEST(References, NamesAreTheirOwnBytes) {
  struct Spanned {
    const char* script;
    const char* name;
    std::size_t statement_length;
  };
  for (const Spanned& c : {Spanned{"select * from my-project", "my-project", 24},
                           Spanned{"select * from identifier(\n  ", "identifier(", 25},
                           Spanned{"select * from \xEF\xBB\xBFt", "\xEF\xBB\xBFt", 18},
                           Spanned{"select * from #,", "#", 16},
                           Spanned{"select * from a.#", "a.#", 17}}) {
    const ScriptReferences refs = FindReferences(c.script);
    ASSERT_EQ(refs.references.size(), 1u) << c.script;
    EXPECT_EQ(DisplayName(refs.references[0]), c.name) << c.script;
    ASSERT_EQ(refs.statements.size(), 1u) << c.script;
    EXPECT_EQ(refs.statements[0].length, c.statement_length) << c.script;
  }
}

// Parts as the name's bytes stand in the script: a quoted part left
// unclosed keeps its bytes but not its quote, a doubled quote is one quote,
// and a hyphenated word is one part, whatever its words begin with.
TEST(References, PartsAsTheyStand) {
  struct PartsCase {
    const char* script;
    std::vector<std::string> parts;
  };
  for (const PartsCase& c : {PartsCase{"select * from \"abc", {"abc"}},
                             PartsCase{"select * from x.\"a\"\"", {"x", "a\""}},
                             PartsCase{"select * from [c]]d]", {"c]d"}},
                             PartsCase{"select * from `e", {"e"}},
                             PartsCase{"select * from my-$a$b.c", {"my-$a$b", "c"}},
                             PartsCase{"select * from x . my-project . t", {"x", "my-project", "t"}}}) {
    const ScriptReferences refs = FindReferences(c.script);
    ASSERT_EQ(refs.references.size(), 1u) << c.script;
    std::vector<std::string> parts;
    AppendNameParts(refs.references[0], parts);
    EXPECT_EQ(parts, c.parts) << c.script;
  }
}

// A byte that nothing gives a meaning after a FROM item is passed over with
// a diagnostic, and the list goes on; PostgreSQL's t * and BigQuery's |>
// are no such bytes.
TEST(References, StrayBytesAfterItems) {
  for (const std::string& script :
       {std::string("select * from a ? , b"), std::string("select * from a x ! , b y"),
        std::string("select * from a \0, b", 20), std::string("select * from a \x01 , b")}) {
    const ScriptReferences refs = FindReferences(script);
    ASSERT_EQ(refs.references.size(), 2u) << script;
    EXPECT_EQ(refs.references[0].text, "a");
    EXPECT_EQ(refs.references[1].text, "b");
    ASSERT_EQ(refs.diagnostics.size(), 1u) << script;
    EXPECT_EQ(refs.diagnostics[0].message, "stray character");
  }
  ExpectAll({
      {"select * from t * , u", "read table t from; read table u from"},
      {"from t |> where a in (select b from u)", "read table t from; read table u where"},
  });
}

// After THEN or DO of a routine's control statement (IF, ELSIF, WHILE, a
// CASE statement, an exception handler) a statement begins; MERGE's WHEN
// ... THEN, a CASE expression's THEN and ON CONFLICT DO take what follows.
TEST(References, StatementsAfterThenAndDo) {
  ExpectAll({
      {"create procedure p() begin if x then insert into t select * from s; end if; end",
       "write table t into; read table s from"},
      {"if x then delete from t; end if", "write table t from"},
      {"begin if x then update t set a = 1; elsif y then delete from u; "
       "else insert into v values (1); end if; end",
       "write table t other; write table u from; write table v into"},
      {"begin while x do insert into t values (1); end while; end", "write table t into"},
      {"begin case when x then insert into t values (1); end case; "
       "exception when others then insert into e values (1); end",
       "write table t into; write table e into"},
      {"merge into t using s on 1 when matched then update set a = 1",
       "write table t into; read table s using"},
      {"insert into t values (1) on conflict do update set a = 1", "write table t into"},
      {"select case when a then replace(x, 'a', 'b') end from t", "read table t from"},
  });
  // A block's DECLARE does not make the next block a routine's.
  const ScriptReferences refs =
      FindReferences("begin declare x int; end; begin select * from t; end");
  ASSERT_EQ(refs.references.size(), 1u);
  EXPECT_EQ(refs.references[0].depth, 0u);
}

// A quote after an odd run of backslashes that a word or a quote follows is
// MySQL's escaped quote, as no literal ends right before a word; where a
// blank, a comma, ")" or ";" follows, it ends the literal, as in
// PostgreSQL. Every statement of a MySQL dump, and of a script with 'C:\',
// keeps its tables.
TEST(References, BackslashesBeforeQuotes) {
  ExpectAll({
      {"insert into a values ('O\\'Neil'); insert into b values ('D\\'Arcy');",
       "write table a into; write table b into"},
      {"select 'a\\''; select * from b; select 'c\\''", "read table b from"},
      {"select '\\'' from a; select * from b", "read table a from; read table b from"},
      {"select * from t where p = 'C:\\'; select * from u",
       "read table t from; read table u from"},
      {"select f('C:\\', 'D:\\') from t, u", "read table t from; read table u from"},
      {"select 'a\\\\' from t; select 'b\\\\\\'s' from u",
       "read table t from; read table u from"},
  });
}

TEST(References, StatementEnds) {
  const ScriptReferences refs = FindReferences(
      "select * from a\nGO\nselect * from b; select * from c\n"
      "insert into d select 1\nDELIMITER //\n"
      "create procedure p() begin insert into e select * from f; end //\n"
      "DELIMITER ;\nselect * from g");
  std::vector<std::uint32_t> statements;
  for (const Reference& r : refs.references) statements.push_back(r.statement);
  EXPECT_EQ(Describe(refs),
            "read table a from; read table b from; read table c from; write "
            "table d into; write table e into; read table f from; read table g from");
  EXPECT_EQ(statements, (std::vector<std::uint32_t>{0, 1, 2, 3, 5, 5, 6}));
  ASSERT_EQ(refs.statements.size(), 7u);
  EXPECT_EQ(refs.statements[4].kind, "create");
  // A script's first line begins after its byte-order mark: GO there is a
  // line of its own.
  const ScriptReferences marked = FindReferences("\xEF\xBB\xBFGO\ncopy t from 'f'");
  ASSERT_EQ(marked.statements.size(), 1u);
  EXPECT_EQ(marked.statements[0].kind, "copy");
  EXPECT_EQ(refs.references[4].depth, 1u);  // inside the routine's body

  ExpectAll({
      // What a statement leaves pending ends with it.
      {"select * from a lateral view; select * from b", "read table a from; read table b from"},
      // Words the statement itself expects do not end it.
      {"insert into t (a) values (1) on duplicate key update a = 2",
       "write table t into"},
      {"select * from t for update", "read table t from"},
      {"create table t (a int references p on delete cascade)",
       "ddl table t other; ddl table p other"},
      {"create trigger g after insert or update on t for each row begin "
       "insert into log select * from inserted; end",
       "ddl table t other; write table log into; read cte inserted from"},
      {"grant select, insert, update on t to u", "ddl table t other"},
      {"select * from a union select * from b", "read table a from; read table b from"},
      // A ";" in unclosed parentheses before a new statement ends it.
      {"select * from (select * from a; select * from b",
       "read table a from; read table b from"},
  });
}

TEST(References, RoutineBodies) {
  ExpectAll({
      {"create function f() returns int as $$ begin insert into t select * "
       "from s; select x into v from u; end $$ language plpgsql",
       "write table t into; read table s from; read table u from"},
      {"create function f() returns int as $$ select * from t $$ language c", ""},
      {"do $$ begin delete from t; end $$", "write table t from"},
  });
  // A routine's statement spans its body, BEGIN ... END or dollar-quoted,
  // and the body's statements lie inside it, marked as a routine's.
  for (const std::string_view script :
       {"create procedure p() begin use x; select * from t; end; select 1",
        "create function f() returns void as $$ begin perform 1 from t; end $$ "
        "language plpgsql; select 1"}) {
    const ScriptReferences refs = FindReferences(script);
    ASSERT_GE(refs.statements.size(), 3u) << script;
    const StatementInfo& routine = refs.statements.front();
    EXPECT_EQ(script.substr(routine.offset, routine.length).back(),
              script.find("$$") == std::string_view::npos ? 'd' : 'l')
        << script;
    for (std::size_t i = 1; i + 1 < refs.statements.size(); ++i) {
      const StatementInfo& inner = refs.statements[i];
      EXPECT_TRUE(inner.in_routine) << script;
      EXPECT_LE(inner.offset + inner.length, routine.offset + routine.length) << script;
    }
    EXPECT_FALSE(refs.statements.back().in_routine) << script;
  }
}

TEST(References, Diagnostics) {
  struct DiagCase {
    const char* script;
    std::size_t offset;
    const char* message;
  };
  const DiagCase cases[] = {
      {"select 'x from t", 7, "unclosed quote"},
      {"select * from t /* x", 16, "unclosed comment"},
      {"select * from \"t", 14, "unclosed quoted identifier"},
      {"select * from (t", 14, "unclosed parenthesis"},
      {"select * from t)", 15, "unmatched closing parenthesis"},
      {"select $a$ from t", 7, "unclosed dollar quote"},
  };
  for (const DiagCase& c : cases) {
    const ScriptReferences refs = FindReferences(c.script);
    // Exactly one diagnostic is expected, so an unclosed quote must not bring further messages
    // about the text it swallowed. The check also guards the index below.
    ASSERT_EQ(refs.diagnostics.size(), 1u) << c.script;
    EXPECT_EQ(refs.diagnostics[0].offset, c.offset) << c.script;
    EXPECT_EQ(refs.diagnostics[0].message, c.message) << c.script;
  }
  // The backslash reading leaves nothing unclosed, so nothing is reported.
  EXPECT_TRUE(FindReferences("select 'it\\'s' from t").diagnostics.empty());
}

// Every reference's bytes are the name's bytes in the script.
void ExpectWithinScript(std::string_view script, const ScriptReferences& refs) {
  // Comparing data pointers proves that the text is a view into this very script at the stated
  // offset. An equal string stored elsewhere would fail. The bounds are checked first so that the
  // pointer sum cannot leave the script.
  for (const Reference& r : refs.references) {
    ASSERT_LE(r.offset + r.length, script.size());
    ASSERT_EQ(r.text.data(), script.data() + r.offset);
    ASSERT_EQ(r.text.size(), r.length);
  }
  for (const StatementInfo& s : refs.statements) {
    ASSERT_LE(s.offset + s.length, script.size());
  }
  // The offset may equal the size, because a position just behind the last byte is still a
  // position in the script.
  for (const Diagnostic& d : refs.diagnostics) ASSERT_LE(d.offset, script.size());
}

// Each byte value, NUL included, is put at each position of a script that holds a CTE, a join and
// all the main kinds of quotes. No answer is expected. The test asks only that the scan ends and
// that its results lie within the script.
TEST(References, EveryByteInEveryPosition) {
  const std::string base =
      "with c as (select * from \"q\" where x = 'y') select a from t1 join "
      "[t2] on (b) where c in (select d from $$e$$ e)";
  ScriptReferences refs;  // reused, as a batch would
  // The bound is "<=" so that the byte is also appended after the last one. The inner counter is
  // an int because an unsigned char could not reach 256 and the loop would not end.
  for (std::size_t i = 0; i <= base.size(); ++i) {
    for (int b = 0; b < 256; ++b) {
      // The script is made anew in each round, while `refs` outlives it. The views in `refs` are
      // thus valid only until the round ends, and they must be checked before that.
      std::string script = base;
      script.insert(script.begin() + static_cast<std::ptrdiff_t>(i),
                    static_cast<char>(b));
      FindReferences(script, refs);
      ExpectWithinScript(script, refs);
    }
  }
}

// Every result of a script, written out field by field, so that two ways
// to the results may be compared as text.
std::string Everything(const ScriptReferences& refs,
                       const std::vector<std::vector<CteName>>* ctes = nullptr) {
  std::string out;
  const auto number = [&out](std::size_t n) { out.append(std::to_string(n)).append(" "); };
  for (const Reference& r : refs.references) {
    number(r.statement), number(r.depth), number(r.offset), number(r.length);
    out.append(RoleName(r.role)).append(" ").append(KindName(r.kind)).append(" ");
    out.append(ClauseName(r.clause)).append(" ");
    number(static_cast<std::size_t>(r.form));
    out.append(r.text).append(" ");
    out.append(r.has_alias ? "alias " : "- ").append(r.alias).append("\n");
  }
  for (std::size_t s = 0; s < refs.statements.size(); ++s) {
    const StatementInfo& info = refs.statements[s];
    number(info.offset), number(info.length), number(info.first_cte), number(info.cte_count);
    out.append(info.kind).append(info.in_routine ? " routine" : "");
    for (std::size_t i = 0; i < info.cte_count; ++i) {
      const CteName& c = ctes != nullptr ? (*ctes)[s][i] : refs.ctes[info.first_cte + i];
      out.append(" ").append(c.text).append("@");
      number(c.offset);
    }
    out.append("\n");
  }
  for (const Diagnostic& d : refs.diagnostics) {
    number(d.offset);
    out.append(d.message).append("\n");
  }
  return out;
}

// The scanner's two ways through an expression: tokens passed in bulk, and
// every token read and dispatched on its own.
void ExpectSameWithTokensReadOneByOne(std::string_view script) {
  ScriptReferences bulk, one_by_one;
  refs::ScannerStacks bulk_stacks, stacks;
  refs::Scanner(script, bulk, bulk_stacks, true).Run();
  refs::Scanner(script, one_by_one, stacks, false).Run();
  ASSERT_EQ(Everything(bulk), Everything(one_by_one)) << script;
}

// A sink that keeps all it is handed, as FindReferences' other forms do.
struct Collected : ReferenceSink {
  ScriptReferences all;
  std::vector<std::vector<CteName>> ctes;  // by statement
  std::size_t batches = 0;
  void References(const Reference* refs, std::size_t count) override {
    all.references.insert(all.references.end(), refs, refs + count);
    ++batches;
  }
  void Statement(const StatementInfo& info, const CteName* names) override {
    all.statements.push_back(info);
    ctes.emplace_back(names, names + info.cte_count);
  }
  void Diagnostics(const Diagnostic* diagnostics, std::size_t count) override {
    all.diagnostics.insert(all.diagnostics.end(), diagnostics, diagnostics + count);
  }
};

// Results handed out as they become final are those held to the end: with
// the limits of FindReferences, and with limits of one, which hand out
// whatever may go after every token and let no statement be read again.
void ExpectSameHandedOut(std::string_view script) {
  Collected handed;
  FindReferences(script, handed);
  ASSERT_EQ(Everything(FindReferences(script)), Everything(handed.all, &handed.ctes))
      << script;
  const refs::Scanner::Limits tight{1, 1};
  ScriptReferences held;
  refs::ScannerStacks stacks;
  refs::Scanner kept(script, held, stacks);
  kept.SetLimits(tight);
  kept.Run();
  Collected eager;
  ScriptReferences window;
  refs::Scanner handing(script, window, stacks);
  handing.SetLimits(tight);
  handing.HandTo(eager);
  handing.Run();
  ASSERT_EQ(Everything(held), Everything(eager.all, &eager.ctes)) << script;
}

// Handed out as they become final, the results are those of the other
// forms, whatever part of a statement may still change them: the targets
// an end resolves, roles it decides, aliases and kinds that follow a name,
// a CTE's one table, blocks that set their routine's length, statements
// read again.
TEST(References, HandedOutAsTheyBecomeFinal) {
  std::string script_of_all;
  for (const corpus::Statement& s : corpus::Read(SQLTABLES_CORPUS_DIR)) {
    ExpectSameHandedOut(s.text);
    script_of_all.append(s.text).append(";\n");
  }
  ExpectSameHandedOut(script_of_all);
  for (const char* script : {
           "delete a from t as a join u on 1; delete t, u from t join u",
           "update x set a = 1 from t x, u where 1; update a join b set a.c = 1",
           "update a, b, c set b.x = 1",
           "with c as (select * from t) update c set a = 1",
           "create table n as select * from t; create table m (a int)",
           "alter table t add c int as select 1",
           "copy t from stdin; copy t to 'f'",
           "select * from f(1) x, g with (nolock) y, h (a, b) z",
           "create procedure p as begin select * from t; update u set a = 1; end; select 1",
           "create function f() returns int as $$ select * from t $$ language sql; select * from u",
           "unload ('select * from t') to 's3://b/'; select * from u",
           "select 'a\\'; select * from b; select 'c\\'",
           "insert into a values ('O\\'Neil'); insert into b values ('x",
           "select * from t where x in (select * from (u",
           "merge into t using s on 1 when matched then update set a = 1",
       }) {
    ExpectSameHandedOut(script);
  }
  // A block opened where no statement of its own ends.
  constexpr char kBlock[] = "x,\nn create function \0 begin * \xffnet u`";
  ExpectSameHandedOut(std::string_view(kBlock, sizeof kBlock - 1));
}

// A statement of any length holds only what may still change: a FROM list
// of 300,000 items goes out as it is read, and of its items only the few
// that a later name may refer to are kept.
TEST(References, LongStatementsHeldInPart) {
  std::string from_list = "select * from t0";
  for (int i = 1; i < 300000; ++i) from_list += ", t" + std::to_string(i % 977);
  Collected handed;
  ScriptReferences window;
  refs::ScannerStacks stacks;
  refs::Scanner scanner(from_list, window, stacks);
  scanner.HandTo(handed);
  scanner.Run();
  EXPECT_EQ(handed.all.references.size(), 300000u);
  EXPECT_GT(handed.batches, 10u);
  EXPECT_LT(window.references.capacity(), 150000u);
  EXPECT_LT(stacks.items.capacity(), 4096u);
  EXPECT_EQ(Everything(FindReferences(from_list)), Everything(handed.all, &handed.ctes));
}

// The bulk pass reads its bytes in blocks with the vectors of each form of
// the passes (pass_forms.h); the tests below run each form on a processor
// that can.
class ReferencesForm : public ::testing::TestWithParam<PassForm> {
 protected:
  // UsePassForm gives false when the processor cannot run the form. GTEST_SKIP in SetUp then keeps
  // the test body from running, so its instructions are not executed and the result shows as
  // skipped, not passed.
  void SetUp() override {
    if (!UsePassForm(GetParam())) {
      GTEST_SKIP() << "this processor lacks " << MissingInstructions(GetParam());
    }
  }
  // The chosen form is not held in the fixture and would stay in force for later tests, so the
  // best one is put back. This runs after a skipped test too.
  void TearDown() override { UsePassForm(BestPassForm()); }
};

INSTANTIATE_TEST_SUITE_P(
    Forms, ReferencesForm, ::testing::ValuesIn(kPassForms),
    [](const auto& info) { return std::string(PassFormName(info.param)); });

// Every byte value at every place of a block, and blocks cut short at every
// length: what is past the text reads as ";", which is in no class.
TEST_P(ReferencesForm, BlockBitsClassifyEveryByte) {
  const auto expected = [](unsigned char c) {
    refs::BlockBits bits;
    bits.word = refs::IsWordByte(c) && c != '$' && c != 0xC2;
    bits.blank = c == ' ' || (c >= '\t' && c <= '\r');
    bits.quiet = c != 0 && std::string_view(".:!%&*+<=>?|").find(static_cast<char>(c)) !=
                               std::string_view::npos;
    return bits;
  };
  for (const refs::BlockReader read : refs::BlockReaders()) {
  for (std::size_t count = 0; count <= 64; ++count) {
    for (int first = 0; first < 256; first += count == 64 ? 1 : 37) {
      std::vector<unsigned char> block(count);  // nothing past the text
      refs::BlockBits want;
      for (std::size_t k = 0; k < count; ++k) {
        block[k] = static_cast<unsigned char>(first + 97 * k);
        const refs::BlockBits bits = expected(block[k]);
        want.word |= bits.word << k;
        want.blank |= bits.blank << k;
        want.quiet |= bits.quiet << k;
      }
      const refs::BlockBits got = read(block.data(), count);
      EXPECT_EQ(got.word, want.word) << count << " " << first;
      EXPECT_EQ(got.blank, want.blank) << count << " " << first;
      EXPECT_EQ(got.quiet, want.quiet) << count << " " << first;
    }
  }
  }
}

// Where the bulk pass must stop and leave a token to the reader: keywords,
// string prefixes, words that $, templates or a no-break space continue,
// comments after - and /, # comments and #names, commas of SET lists, and
// every byte in every place among them.
TEST_P(ReferencesForm, QuietTokensPassedInBulkGiveTheSameAnswer) {
  for (const char* script : {
           "select a + b * c from t where d = e and f in (g, h)",
           "update t set a = b + c, d = e where f = g",
           "update t set a = b, t2.c = d from t2 where e - f / g > h",
           "update a join b on a.k = b.k set a.x = 1 + c, b.y = 2",
           "select x - -1, y--z\n, w/ /*c*/ 2 from t",
           "select a\n# comment\n, b from t; select #tmp.x from #tmp",
           "select n'x', e'\\'' from t where u&'y' = b'1' and x'f' = r'z'",
           "select a$b, c$$d$$, e{{ f }}g, h${i}j, k\xC2\xA0" "from t",
           "select a from t where b = 'unclosed and c = 'd' from u",
           "select a INSTEAD update t set x = 1",
           "select a\nGO\nselect b from t\nGO 2\nselect c from u",
           "DELIMITER //\nselect a, b from t where c = d//\nDELIMITER ;\n"
           "select e from f",
           "select case when a then b else c end from t where x end y",
           "select sum(a) filter (where b) over (partition by c) from t",
           "select a from t where b in (select c, d from u where e = f)",
           "select f(a, (b + c), 'd', \"e\", [g], `h`) from t where i = j(k)",
           "select sum(case when a then b end), cast(c as int), "
           "extract(year from d), (e) from t",
           "select a from t where b = f((select c from u), (values (1)))",
           "select a from t where (b, (c)) in ((with x as (select 1) "
           "select d from x), (table v), (pivot w on y))",
           "select f(a, 'b) from t; select c from u",
           "select f(a, \"b) from t",
           "create table t (a int references u (b), c int check (c > (d)))",
           "create table t (a int, (b references u (c)))",
           "select a from u where b in (1, (delete t)); "
           "select a from u where b in (1, (update v)); "
           "select a from u where b in (1, (insert w)); "
           "select a from u where b in (1, (with x as y)); "
           "select a from u where b in (1, (table z)); "
           "select a from u where b in (1, (pivot p on q)); "
           "select a from u where b in (1, (unpivot r on s)); "
           "select a from u where b in (1, (values (1))); "
           "select a from u where b in (1, (from y)); "
           "select a from u where b in (1, (select 2))",
           "select f(a,\nGO\n) from t",
           "select * from (select a from t where b is distinct from c) x",
           "select * from (select a, b as c from t union select d from u "
           "where e > 1 group by f order by g) x",
           "select * from t where a in (select b from u where c = d "
           "intersect select e from v)",
           "with x as (select a as b from t where c > 1 and d join u on e "
           "having f limit 5) select * from x",
           "select * from (select a into b from t) x, (select c from u "
           "where d for update) y",
           "select * from (select a from t where b = (c) on d) x",
           "select a from t where b in (select c from u where d = e "
           "set f = 1 values (2) insert g select h from i)",
           "(select * from t join u on t.a = u.b where c in (select d from v) "
           "group by (select e from w))",
           "(select a on (select b from v) from t)",
           "(select a where b in (select c from v))",
           "with r as (select 1 union all select n from r), "
           "p as (select 1 intersect select n from p) select * from r, p",
           "select (a --)\n) from t where (b /* ) */)",
           "select (a) from t where (b)) from u",
           "create table t (a int, b int) comment 'x' stored as orc",
           "alter table t add column c int, append from s",
       }) {
    ExpectSameWithTokensReadOneByOne(script);
  }
  // Runs that end at a block's edge, at the end of a body, at the end of
  // the script and before a line of its own: "@" stands for a word of
  // every length that moves the stop across the 64-byte blocks.
  for (std::string_view shape :
       {"$$select a@ +$$", "unload ('select a@ ||')", "select a@ + (select",
        "select a@ +\r\nGO", "select a@ + b from t", "select f(a@ + (b) from t",
        "select a@ =", "create function f() as $$ select x@ . $$ language sql"}) {
    for (std::size_t length = 0; length <= 70; ++length) {
      std::string script(shape);
      script.replace(script.find('@'), 1, std::string(length, 'y'));
      ExpectSameWithTokensReadOneByOne(script);
    }
  }
  for (const corpus::Statement& s : corpus::Read(SQLTABLES_CORPUS_DIR)) {
    ExpectSameWithTokensReadOneByOne(s.text);
    ExpectSameWithTokensReadOneByOne(s.crlf);
  }
  const std::string base =
      "update t set a = b + c, d = e where f - g / h = i(j, k) and l "
      "is not m; select n, o#p, q'r' from s where t = u";
  for (std::size_t i = 0; i <= base.size(); ++i) {
    for (int b = 0; b < 256; ++b) {
      std::string script = base;
      script.insert(script.begin() + static_cast<std::ptrdiff_t>(i),
                    static_cast<char>(b));
      ExpectSameWithTokensReadOneByOne(script);
    }
  }
}

TEST(References, UnclosedEverything) {
  // Openings without an end, and closings without a start. As above, only the bounds are checked,
  // so a row passes whatever references it yields.
  for (const char* script :
       {"'", "\"", "`", "[", "/*", "$$", "$a$", "{{", "{%", "${", "(((", ")))",
        "E'\\", "select * from (select * from (", "with x as (", "insert into",
        "update", "delete from", "merge into t using (", "create table t as (",
        "select * from t where x in ('a", "begin begin end end end"}) {
    // Both arguments view the same literal, so the pointer comparison in ExpectWithinScript holds.
    // Two std::string copies made from it would have different addresses and fail.
    ExpectWithinScript(script, FindReferences(script));
  }
}

// A run of parentheses opened one after another is kept as one frame: it
// still closes one at a time, reads what its innermost holds, and gives a
// diagnostic at each "(" left open.
TEST(References, RunsOfParentheses) {
  const Case cases[] = {
      {"select * from ((((t))))", "read table t from"},
      {"select * from (((select * from a))) x union (((select * from b)))",
       "read table a from; read table b from"},
      {"select ((((1)))) from t where x in (((select y from u)))",
       "read table t from; read table u where"},
      {"with c as (((select 1))) select * from ((c)) join (((d))) on 1",
       "read cte c from; read table d join"},
  };
  for (const Case& c : cases) EXPECT_EQ(Describe(c.script), c.expected) << c.script;
  const ScriptReferences open = FindReferences("select 1 from t where ((( (x");
  std::vector<std::size_t> offsets;
  for (const Diagnostic& d : open.diagnostics) offsets.push_back(d.offset);
  EXPECT_EQ(offsets, (std::vector<std::size_t>{26, 24, 23, 22}));
  // 100,000 of them hold a few frames, not 100,000.
  refs::ScannerStacks stacks;
  ScriptReferences refs;
  const std::string parens(100000, '(');
  refs::Scanner(parens, refs, stacks).Run();
  EXPECT_EQ(refs.diagnostics.size(), 100000u);
  EXPECT_LT(stacks.frames.capacity(), 64u);
}

// A chain of CTEs, each the first of the one before's body, is one frame
// whatever its length; a level that goes on past its inner CTE is itself
// again, its CTE and depth its own.
TEST(References, ChainsOfCtes) {
  const Case cases[] = {
      {"with a as (with b as (with c as (select * from t) select * from c) "
       "select * from b) select * from a",
       "read table t with; read cte c with; read cte b with; read cte a from"},
      {"with a as (with b as (select 1), c as (with d as (select * from b) "
       "select * from d) select * from c) select * from a, b",
       "read cte b with; read cte d with; read cte c with; read cte a from; "
       "read table b from"},
      // The one table of the chain's innermost body is what UPDATE writes.
      {"with c as (with d as (with e as (select * from t) select * from e) "
       "select * from d) update c set x = 1",
       "read table t with; read cte e with; read cte d with; write cte c other; "
       "write table t other"},
      {"with a as (with b(x) as materialized (with c as (select * from a) "
       "select * from c) select * from b) select * from a",
       "read table a with; read cte c with; read cte b with; read cte a from"},
  };
  for (const Case& c : cases) EXPECT_EQ(Describe(c.script), c.expected) << c.script;
  const ScriptReferences depth = FindReferences(
      "with a as (with b as (with c as (select * from t) select 1) select 1) select 1");
  ASSERT_EQ(depth.references.size(), 1u);
  EXPECT_EQ(depth.references[0].depth, 3u);
  EXPECT_EQ(depth.statements[0].cte_count, 3u);
  // Left open, each level's "(" is told where it stands.
  const ScriptReferences open = FindReferences("with a as (with bb as  (with c as(");
  std::vector<std::size_t> offsets;
  for (const Diagnostic& d : open.diagnostics) offsets.push_back(d.offset);
  EXPECT_EQ(offsets, (std::vector<std::size_t>{33, 23, 10}));
  // 100,000 levels hold a few frames, not 100,000; their CTEs are all there.
  refs::ScannerStacks stacks;
  ScriptReferences refs;
  std::string chain;
  for (int i = 0; i < 100000; ++i) chain += "with a as (";
  chain += "select * from t";
  refs::Scanner(chain, refs, stacks).Run();
  EXPECT_EQ(refs.ctes.size(), 100000u);
  EXPECT_EQ(refs.diagnostics.size(), 100000u);
  ASSERT_EQ(refs.references.size(), 1u);
  EXPECT_EQ(refs.references[0].depth, 100000u);
  EXPECT_LT(stacks.frames.capacity(), 64u);
}

// Inputs that once made bytes be read again and again: each stays within
// a few readings of every byte.
TEST(References, ReadsEachByteAFewTimes) {
  // A stage whose word runs to the end (an unclosed template in it).
  std::string stages = "select * from ";
  // Each piece is 9 bytes, so the script has 18,014. A scan that ran to the end for each of the
  // 2000 stages would read about 18 million bytes, while the limit below is 54,042.
  for (int i = 0; i < 2000; ++i) stages += "@a{{/ x, ";
  std::string comments;
  // Each piece opens two comments and closes one, so the nesting grows and is never brought back
  // to zero. Trying the nested reading afresh for each of the 20,000 pieces would take time that
  // grows with the square of the length.
  for (int i = 0; i < 20000; ++i) comments += "/* /* */ ";
  comments += "select * from t";
  for (const std::string& script : {stages, comments}) {
    ScriptReferences refs;
    refs::ScannerStacks stacks;
    refs::Scanner scanner(script, refs, stacks);
    scanner.Run();
    // Counting bytes and not time makes the result the same on a slow or busy machine. The count
    // covers the whole scan, so it is read after Run.
    EXPECT_LE(scanner.BytesRead(), 3 * script.size());
  }
}

// 1 MiB, chosen against the 100,000 levels below: that leaves about 10 bytes of stack for a level,
// less than any call frame would need.
constexpr std::size_t kStackSize = 1 << 20;

// Has the signature that pthread_create asks for. The outcome travels back as the return value:
// the argument itself for success and null for failure, so the assertion can be made in the test's
// own thread.
void* FindDeep(void* arg) {
  auto* script = static_cast<std::string*>(arg);
  const ScriptReferences refs = FindReferences(*script);
  // The derived tables are no references themselves, so only the innermost t may be reported.
  return refs.references.size() == 1 ? arg : nullptr;
}

// The nesting must be kept in memory that is not the call stack. If reading a subquery became a
// recursive call, this test would overflow the stack and crash instead of reporting a failure.
TEST(References, DeepNestingOnASmallStack) {
  std::string script = "select * from ";
  for (int i = 0; i < 100000; ++i) script += "(select * from ";
  script += "t";
  for (int i = 0; i < 100000; ++i) script += ")";
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kStackSize);
  pthread_t thread;
  // ASSERT, because without a thread the join below would use an id that was never set. The script
  // is passed by address, which is valid because the join keeps this function from returning
  // before the thread is done.
  ASSERT_EQ(pthread_create(&thread, &attr, FindDeep, &script), 0);
  void* result = nullptr;
  pthread_join(thread, &result);
  pthread_attr_destroy(&attr);
  EXPECT_EQ(result, &script);
}

}  // namespace
}  // namespace sqltables
