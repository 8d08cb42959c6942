select * from t1
t2, t3