// Uses the installed library as its documentation shows: prints what it got
// and fails when a result is not the one expected.
#include <uGetTables.h>

#if __has_include(<references/references.h>)
#include <references/qualified_names.h>
#include <references/references.h>
#define CONSUMER_HAS_REFERENCES 1
#endif

#include <cstdio>
#include <string>
#include <string_view>

namespace {

bool Expect(std::string_view what, const std::string& got,
            std::string_view expected) {
  std::printf("%.*s: %s\n", static_cast<int>(what.size()), what.data(),
              got == expected ? "as expected" : "UNEXPECTED");
  if (got != expected) std::printf("  got: [%s]\n", got.c_str());
  return got == expected;
}

}  // namespace

int main() {
  bool ok = Expect("GetTables",
                   sqltables::GetTables(
                       "select * from orders o, (select a from items) i where x"),
                   "orders o\r\nitems i\r\n");
  std::string result;
  sqltables::GetTables("select a from t1 join t2 on t1.k = t2.k", 0, result);
  ok = Expect("GetTables into a result", result, "t1\r\nt2\r\n") && ok;

#ifdef CONSUMER_HAS_REFERENCES
  const sqltables::ScriptReferences found =
      sqltables::FindReferences("insert into r.daily select * from o.orders o");
  std::string listed;
  for (const sqltables::Reference& ref : found.references) {
    listed += std::string(sqltables::RoleName(ref.role)) + " " +
              sqltables::DisplayName(ref) + ";";
  }
  ok = Expect("FindReferences", listed, "write r.daily;read o.orders;") && ok;

  sqltables::QualifiedNames names;
  sqltables::QualifyNames("insert into r.daily select * from o.orders o", found,
                          {sqltables::Dialect::kSnowflake, "shop", "", {}}, names);
  std::string qualified;
  sqltables::AppendQualifiedName(names, names.names[1], qualified);
  ok = Expect("QualifyNames", qualified, "SHOP.O.ORDERS") && ok;

  // Handed out one by one, each qualified as it comes.
  struct Names : sqltables::ReferenceSink {
    sqltables::NameQualifier* qualifier = nullptr;
    std::string listed;
    void References(const sqltables::Reference* refs, std::size_t count) override {
      for (std::size_t i = 0; i < count; ++i) {
        const sqltables::QualifiedNames& q = qualifier->Qualify(refs[i]);
        sqltables::AppendQualifiedName(q, q.names[0], listed);
        listed += ";";
      }
    }
    void Statement(const sqltables::StatementInfo&, const sqltables::CteName*) override {}
    void Diagnostics(const sqltables::Diagnostic*, std::size_t) override {}
  } handed;
  const char* script = "select * from a.t, u";
  sqltables::NameQualifier qualifier(script, {sqltables::Dialect::kPostgres, "db", "s", {}});
  qualifier.Statement(sqltables::FindReferences(script).statements[0]);
  handed.qualifier = &qualifier;
  sqltables::FindReferences(script, handed);
  ok = Expect("ReferenceSink", handed.listed, "db.a.t;db.s.u;") && ok;

  // The same, each statement told by the library itself.
  struct Qualified : sqltables::QualifiedSink {
    std::string listed;
    void QualifiedReference(const sqltables::Reference&,
                            const sqltables::QualifiedNames* q) override {
      sqltables::AppendQualifiedName(*q, q->names[0], listed);
      listed += ";";
    }
  } told;
  sqltables::FindQualifiedReferences("use x; select * from t",
                                     {sqltables::Dialect::kMysql, "db", "", {}}, told);
  ok = Expect("FindQualifiedReferences", told.listed, "x.t;") && ok;
#endif
  return ok ? 0 : 1;
}
