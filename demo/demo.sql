-- A small shop for trying the wizard (loaded by scripts/demo).
--   customers  eight customers; some without e-mail or phone (NULL),
--              names and cities with accents, an address with commas
--   orders     twelve orders of those customers; one without a ship date
--   products   ten products; a description with commas, one without
--   returns    no rows yet

SET NAMES utf8mb4;

CREATE TABLE customers (
    id INT NOT NULL PRIMARY KEY,
    name VARCHAR(80) NOT NULL,
    email VARCHAR(120),
    phone VARCHAR(30),
    address VARCHAR(200),
    city VARCHAR(60),
    country VARCHAR(60)
) DEFAULT CHARSET = utf8mb4;

INSERT INTO customers VALUES
    (1, 'Amélie Dubois', 'amelie.dubois@example.fr', '+33 1 42 68 53 00', '12, rue de la Paix', 'Paris', 'France'),
    (2, 'Jürgen Müller', NULL, '+49 30 901820', 'Unter den Linden 5', 'Berlin', 'Germany'),
    (3, 'Siobhán O''Connor', 'siobhan@example.ie', NULL, '3 Grafton Street, Dublin 2', 'Dublin', 'Ireland'),
    (4, 'José Álvarez', 'jose.alvarez@example.es', '+34 91 123 45 67', 'Calle Mayor, 10, 2º', 'Madrid', 'Spain'),
    (5, 'Åsa Lindqvist', 'asa@example.se', '+46 8 123 456', 'Drottninggatan 1', 'Stockholm', 'Sweden'),
    (6, 'Chen Wei', NULL, NULL, NULL, 'Shanghai', 'China'),
    (7, 'Zoë Brontë-Smith', 'zoe@example.co.uk', '+44 20 7946 0000', 'Flat 4, 22 Baker Street', 'London', 'United Kingdom'),
    (8, 'François Lefèvre', 'f.lefevre@example.ca', '+1 514 555 0199', '1200, boulevard René-Lévesque', 'Montréal', 'Canada');

CREATE TABLE products (
    id INT NOT NULL PRIMARY KEY,
    sku VARCHAR(20) NOT NULL,
    name VARCHAR(80) NOT NULL,
    description VARCHAR(255),
    price DECIMAL(10,2) NOT NULL,
    in_stock INT NOT NULL
) DEFAULT CHARSET = utf8mb4;

INSERT INTO products VALUES
    (1, 'TEA-001', 'Earl Grey', 'Black tea, bergamot, 100 g tin', 6.50, 120),
    (2, 'TEA-002', 'Sencha', 'Green tea from Shizuoka, 50 g', 8.90, 45),
    (3, 'COF-001', 'Café de Colombia', 'Whole beans, medium roast, 250 g', 7.25, 80),
    (4, 'COF-002', 'Espresso «Forte»', 'Dark roast, 1 kg', 19.00, 12),
    (5, 'MUG-001', 'Mug, white', NULL, 4.00, 300),
    (6, 'MUG-002', 'Mug "Good Morning"', 'Stoneware, 350 ml', 9.50, 0),
    (7, 'POT-001', 'Teapot', 'Glass, with infuser, 1.2 l', 24.90, 7),
    (8, 'CHO-001', 'Chocolat noir 70 %', 'Bar, 100 g', 3.20, 64),
    (9, 'BIS-001', 'Biscuits & Crème', 'Box of 24', 5.75, 33),
    (10, 'GFT-001', 'Gift card', NULL, 25.00, 999);

CREATE TABLE orders (
    id INT NOT NULL PRIMARY KEY,
    customer_id INT NOT NULL,
    product_id INT NOT NULL,
    quantity INT NOT NULL,
    ordered DATE NOT NULL,
    shipped DATETIME,
    note VARCHAR(200)
) DEFAULT CHARSET = utf8mb4;

INSERT INTO orders VALUES
    (1, 1, 1, 2, '2024-03-01', '2024-03-02 09:15:00', NULL),
    (2, 1, 8, 5, '2024-03-01', '2024-03-02 09:15:00', 'Gift wrap, please'),
    (3, 2, 3, 1, '2024-03-04', '2024-03-05 14:40:00', NULL),
    (4, 3, 7, 1, '2024-03-07', '2024-03-08 11:05:00', 'Leave at the door, not with neighbours'),
    (5, 4, 4, 2, '2024-03-10', '2024-03-11 16:20:00', NULL),
    (6, 5, 2, 3, '2024-03-12', '2024-03-13 10:00:00', ''),
    (7, 6, 10, 1, '2024-03-15', '2024-03-15 12:30:00', '生日快乐'),
    (8, 7, 6, 4, '2024-03-18', '2024-03-19 08:45:00', 'Two red, two blue, if possible'),
    (9, 8, 9, 2, '2024-03-20', '2024-03-21 13:10:00', NULL),
    (10, 2, 5, 6, '2024-03-22', '2024-03-23 15:55:00', 'Büro, 3. Stock'),
    (11, 4, 1, 1, '2024-03-25', '2024-03-26 09:30:00', NULL),
    (12, 5, 3, 2, '2024-03-28', NULL, 'Waiting for stock');

CREATE TABLE returns (
    id INT NOT NULL PRIMARY KEY,
    order_id INT NOT NULL,
    reason VARCHAR(200),
    received DATE
) DEFAULT CHARSET = utf8mb4;
