select 
  a,b,c, 
  (select a from t) as S ,
  d, 'froim string select'
from 
  "T1.alfa",
  t2.beta A, 
  (select * from R as E  Left join KK on (E.a=KK.y)  where a>5)  T3,
  (select a from P) as F ) as T4  left join T5  on (T4.a=T5.b), 
  T6 as B  (left join T7 C on C.x=B.y),
  T8 D  join T9 as Z on D.x=Z.y,
  T10*, 'c:\db\a.dbf' as T11
where ...
order by xyz
