// Changes that change no table (fuzz/metamorphic.h), on the corpus and on
// the shapes each change is about; the fuzzer tries them on any bytes.
#include <gtest/gtest.h>

#include <string>

#include "corpus.h"
#include "metamorphic.h"

namespace sqltables {
namespace {

TEST(Metamorphic, CorpusTablesStayWhatTheyAre) {
  for (const corpus::Statement& s : corpus::Read(SQLTABLES_CORPUS_DIR)) {
    EXPECT_EQ(metamorphic::Finding(s.text), "") << s.text;
  }
}

TEST(Metamorphic, ShapesOfEachChange) {
  for (const char* script : {
           // Keywords that may name a table, in either case.
           "with final as (select * from a) select * from final",
           "select * from sample, pivot, local, partition",
           "SELECT * FROM t FINAL SAMPLE 0.1 JOIN u USING (k)",
           // Blanks between a name's parts, hints, and a table's alias.
           "select * from db . s . t x with (nolock), u as v",
           "insert into a (x) select * from b union all select * from c",
           "update t set a = 1 from u where t.k = u.k",
           "merge into t using s on t.k = s.k when matched then update set a = 1",
           // Statements that routines and blocks hold.
           "create procedure p() begin if x then insert into t select * from s; end if; end",
           "begin while x do delete from t; end while; end",
           // Names a quote may stand around.
           "select * from Sales.Orders o join Customers c on o.c = c.id",
       }) {
    EXPECT_EQ(metamorphic::Finding(script), "") << script;
  }
}

}  // namespace
}  // namespace sqltables
