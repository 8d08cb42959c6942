create function f() returns int as $a$ begin insert into t select * from s; end $a$ language plpgsql; unload ('select * from v') to 's3://x'
