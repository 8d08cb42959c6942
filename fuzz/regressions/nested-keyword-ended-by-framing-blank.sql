SELECT * from (select
 as 
