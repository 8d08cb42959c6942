// The statement the window starts with, and its table list.
#ifndef SQLTABLES_TESTS_SAMPLE_STATEMENT_H
#define SQLTABLES_TESTS_SAMPLE_STATEMENT_H

#include <string_view>

namespace sqltables::testing {

inline constexpr std::string_view kSampleStatement =
    "select \r\n"
    "  a,b,c, \r\n"
    "  (select a from t) as S ,\r\n"
    "  d, 'froim string select'\r\n"
    "from \r\n"
    "  \"T1.alfa\",\r\n"
    "  t2.beta A, \r\n"
    "  (select * from R as E  Left join KK on (E.a=KK.y)  where a>5)  T3,\r\n"
    "  (select a from P) as F ) as T4  left join T5  on (T4.a=T5.b), \r\n"
    "  T6 as B  (left join T7 C on C.x=B.y),\r\n"
    "  T8 D  join T9 as Z on D.x=Z.y,\r\n"
    "  T10*, 'c:\\db\\a.dbf' as T11\r\n"
    "where ...\r\n"
    "order by xyz\r\n";

inline constexpr std::string_view kSampleTables =
    "\"T1.alfa\"\r\n"
    "t2.beta A\r\n"
    "T3\r\n"
    "T4\r\n"
    "T5\r\n"
    "T6 B\r\n"
    "T7 C\r\n"
    "T8 D\r\n"
    "T9 Z\r\n"
    "T10\r\n"
    "'c:\\db\\a.dbf' T11\r\n"
    "//{R E KK}=T3\r\n"
    "//P F=T4\r\n";

}  // namespace sqltables::testing

#endif  // SQLTABLES_TESTS_SAMPLE_STATEMENT_H
