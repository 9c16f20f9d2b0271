-- A generated table of @rows rows, `gen_<rows>`, for the end-to-end
-- benchmark: the same values on every run. The rows come from the SEQUENCE
-- engine's seq_1_to_<rows>; the caller sets @rows first:
--   { echo "SET @rows = 10000;"; cat bench/generated_table.sql; } | mariadb ...

SET NAMES utf8mb4;
SET @tbl = CONCAT('`gen_', @rows, '`');

SET @ddl = CONCAT('DROP TABLE IF EXISTS ', @tbl);
PREPARE s FROM @ddl; EXECUTE s; DEALLOCATE PREPARE s;

SET @ddl = CONCAT('CREATE TABLE ', @tbl, ' (
  id INT NOT NULL PRIMARY KEY,
  name VARCHAR(40) NOT NULL,
  note VARCHAR(200) NOT NULL,
  amount DECIMAL(10,2) NOT NULL,
  day DATE NOT NULL,
  stamp DATETIME NOT NULL,
  ratio DOUBLE NOT NULL,
  weight FLOAT NOT NULL,
  serial BIGINT UNSIGNED NOT NULL,
  score INT NULL,
  remark TEXT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci');
PREPARE s FROM @ddl; EXECUTE s; DEALLOCATE PREPARE s;

-- Names with accents or in CJK, one in ten with a comma; notes of 20 to 180
-- characters, now and then with "&", "<" or a quote; ratios and weights
-- from 1e-9 to 1e9 and beyond; serials above the signed range; every tenth
-- score NULL, and every tenth remark (holding "&", "<" and quotes) NULL.
SET @fill = CONCAT('INSERT INTO ', @tbl, '
SELECT seq,
       CONCAT(ELT(1 + seq % 10, ''José'', ''Müller'', ''Núñez, Iñaki'', ''Zoë'', ''François'',
                  ''東京都'', ''Łukasz'', ''北京市 朝阳区'', ''서울'', ''Søren''), '' '', seq),
       CONCAT(''Row '', seq, '': '',
              SUBSTRING(''Crème brûlée & café au lait, < naïve > "déjà vu" façade; smörgåsbord at the fête, piñata and jalapeño. Über-größe straße, the quick brown fox jumps over the lazy dog once more.'',
                        1 + seq % 23, 10 + seq % 151)),
       (seq * 7919 % 10000000) / 100,
       DATE''2000-01-01'' + INTERVAL (seq % 9000) DAY,
       TIMESTAMP''2020-01-01 00:00:00'' + INTERVAL (seq * 7919 % 157680000) SECOND,
       seq / 7e0 * POW(10, CAST(seq % 19 AS SIGNED) - 9),
       seq / 3e0 * POW(10, CAST(seq % 13 AS SIGNED) - 6),
       18446744073709551615 - seq * 7919,
       IF(seq % 10 = 3, NULL, seq * 31 % 100000),
       IF(seq % 10 = 7, NULL, CONCAT(''Remark '', seq, '': <b>'', ELT(1 + seq % 3, ''fish & chips'',
          ''"quoted", said she'', ''a < b && c > d''), ''</b> '', REPEAT(''x'', seq % 40)))
FROM seq_1_to_', @rows);
PREPARE s FROM @fill; EXECUTE s; DEALLOCATE PREPARE s;
