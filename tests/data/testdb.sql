-- The test database, loaded by scripts/db-server into a private server.
-- Everything here is deterministic; tests compare against these values.
--
-- Tables, in the order SHOW TABLES returns them:
--   big            40,000 rows, 8 columns; every value follows from id
--                  (see the INSERT below; note is NULL when id % 10 = 0)
--   binaries       VARBINARY and BLOB values: with a 0x00 byte, empty,
--                  NULL, and a 60,000-byte BLOB
--   empty_table    columns id, name; no rows
--   nulls          NULL next to empty text, in VARCHAR, INT and TEXT
--   odd`name       a name holding a backquote; one row
--   order items    a name with a blank, columns with blanks; two rows
--   secret         readable by the owner, listed but not readable for the
--                  second login of scripts/db-server
--   special_chars  values holding , " CR LF CR-LF & < >
--   typed          DECIMAL, DATE, DATETIME, DOUBLE, BIGINT
--   unicode        accents, CJK and emoji, short (VARCHAR(10)) and long
--                  (MEDIUMTEXT, 60,000 characters)
--   worked         id, name: (1, 'apple'), (2, 'pear')

SET NAMES utf8mb4;

CREATE TABLE big (
    id INT NOT NULL PRIMARY KEY,
    code VARCHAR(20) NOT NULL,
    name VARCHAR(60) NOT NULL,
    qty INT NOT NULL,
    price DECIMAL(10,2) NOT NULL,
    day DATE NOT NULL,
    note VARCHAR(100),
    flag TINYINT NOT NULL
) DEFAULT CHARSET = utf8mb4;

-- ids 1 to 40000 from five digit tables.
INSERT INTO big
WITH digits (d) AS (SELECT 0 UNION ALL SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 3
                    UNION ALL SELECT 4 UNION ALL SELECT 5 UNION ALL SELECT 6
                    UNION ALL SELECT 7 UNION ALL SELECT 8 UNION ALL SELECT 9),
     seq (n) AS (SELECT a.d + 10 * b.d + 100 * c.d + 1000 * e.d + 10000 * f.d + 1
                 FROM digits a, digits b, digits c, digits e, digits f)
SELECT n,
       CONCAT('C', LPAD(n, 6, '0')),
       CONCAT('name ', n),
       n % 97,
       (n % 1000) / 4,
       DATE_ADD('2000-01-01', INTERVAL n % 3650 DAY),
       IF(n % 10 = 0, NULL, CONCAT('note-', n * 7 % 1000)),
       n % 2
FROM seq WHERE n <= 40000 ORDER BY n;

CREATE TABLE binaries (
    id INT NOT NULL PRIMARY KEY,
    vb VARBINARY(16),
    bl BLOB
) DEFAULT CHARSET = utf8mb4;

INSERT INTO binaries VALUES
    (1, 0x00FF10, 0x0001FEFF),
    (2, '', ''),
    (3, NULL, NULL),
    (4, 0xABCD, UNHEX(REPEAT('00A5', 30000)));

CREATE TABLE empty_table (
    id INT,
    name VARCHAR(20)
) DEFAULT CHARSET = utf8mb4;

CREATE TABLE nulls (
    id INT NOT NULL PRIMARY KEY,
    txt VARCHAR(20),
    num INT,
    longtxt TEXT
) DEFAULT CHARSET = utf8mb4;

INSERT INTO nulls VALUES
    (1, NULL, NULL, NULL),
    (2, '', 0, ''),
    (3, 'x', 5, 'y');

CREATE TABLE `odd``name` (
    id INT,
    v VARCHAR(10)
) DEFAULT CHARSET = utf8mb4;

INSERT INTO `odd``name` VALUES (1, 'odd');

CREATE TABLE `order items` (
    `order id` INT,
    `item name` VARCHAR(40)
) DEFAULT CHARSET = utf8mb4;

INSERT INTO `order items` VALUES (1, 'bolt'), (2, 'nut');

CREATE TABLE secret (
    id INT,
    code VARCHAR(20)
) DEFAULT CHARSET = utf8mb4;

INSERT INTO secret VALUES (1, 'hidden');

CREATE TABLE special_chars (
    id INT NOT NULL PRIMARY KEY,
    val VARCHAR(100)
) DEFAULT CHARSET = utf8mb4;

INSERT INTO special_chars VALUES
    (1, 'a,b'),
    (2, 'say "hi"'),
    (3, CONCAT('cr', CHAR(13), 'here')),
    (4, CONCAT('lf', CHAR(10), 'here')),
    (5, CONCAT('crlf', CHAR(13), CHAR(10), 'here')),
    (6, 'a & b < c > d'),
    (7, 'it''s');

CREATE TABLE typed (
    id INT NOT NULL PRIMARY KEY,
    amount DECIMAL(10,2),
    day DATE,
    stamp DATETIME,
    ratio DOUBLE,
    count BIGINT
) DEFAULT CHARSET = utf8mb4;

INSERT INTO typed VALUES
    (1, 12.50, '2024-01-31', '2024-01-31 13:45:00', 0.25, 9007199254740993),
    (2, -0.05, '1999-12-31', '2000-02-29 00:00:01', -1.5, -42);

CREATE TABLE unicode (
    id INT NOT NULL PRIMARY KEY,
    txt VARCHAR(10),
    longtxt MEDIUMTEXT
) DEFAULT CHARSET = utf8mb4;

-- Ten emoji fill VARCHAR(10) with twenty UTF-16 units.
INSERT INTO unicode VALUES
    (1, 'café crème', 'Ünïcödé ß'),
    (2, '日本語テキスト', '中文 한국어'),
    (3, '😀 emoji 🎉', REPEAT('😀é漢', 20000)),
    (4, '😀😀😀😀😀😀😀😀😀😀', '');

CREATE TABLE worked (
    id INT NOT NULL PRIMARY KEY,
    name VARCHAR(20)
) DEFAULT CHARSET = utf8mb4;

INSERT INTO worked VALUES (1, 'apple'), (2, 'pear');
