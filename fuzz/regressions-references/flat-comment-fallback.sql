/* /* */ /* nest */ select * from t where x = 'a\'b' union select * from $$ u
