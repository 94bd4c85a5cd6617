-- Running totals that a reading reads instead of summing the history: an order item's produced boxes
-- and weight, and the pieces entered per order and product. Triggers on the lot entries keep them in
-- the writing transaction, on every path that inserts, updates or deletes an entry.
--
-- A total is always exactly the figure the aggregate over the rows gives (the aggregate adds the rows
-- in id order): an entry that comes after the last one counted is added to the total; any other change
-- (an entry with a smaller id, an update, a delete) sums the key's rows again. Boxes get increasing ids
-- from the sequence, so a reading only ever adds.
--
-- Part of every new database (after schema.sql) and the upgrade step to schema version 3; it can run
-- again on a database that has it: it creates what is missing and sums every total again from the rows.

-- Lot entries with producao = 1 of an order item: count(*), sum(peso), max(id_lote_entrada).
CREATE TABLE IF NOT EXISTS "kapro_pcp.total_item_producao" (
    id_item_tabela_pcp INTEGER PRIMARY KEY,
    caixas INTEGER NOT NULL,
    peso REAL,
    ultimo_lote_entrada INTEGER NOT NULL
);

-- Lot entries of an order and product: count(*), sum(coalesce(quantidade, 0)), max(id_lote_entrada).
CREATE TABLE IF NOT EXISTS "kapro_pcp.total_ordem_produto" (
    id_tabela_pcp INTEGER NOT NULL,
    sequencial_produto INTEGER NOT NULL,
    entradas INTEGER NOT NULL,
    quantidade REAL NOT NULL,
    ultimo_lote_entrada INTEGER NOT NULL,
    PRIMARY KEY (id_tabela_pcp, sequencial_produto)
);

CREATE TRIGGER IF NOT EXISTS "kapro_pcp.tg_total_item_producao_inclui"
AFTER INSERT ON "kapro_pcp.lote_entrada"
WHEN NEW.producao = 1 AND NEW.id_item_tabela_pcp IS NOT NULL
BEGIN
    -- Not after the item's last counted entry (or its first entry): sum the item again. Otherwise
    -- the key sought is NULL and the statement reads no entry (a condition beside the key would be
    -- tested on every entry of the item).
    INSERT OR REPLACE INTO "kapro_pcp.total_item_producao"
    SELECT le.id_item_tabela_pcp, count(*), sum(le.peso), max(le.id_lote_entrada)
      FROM "kapro_pcp.lote_entrada" le
     WHERE le.id_item_tabela_pcp = CASE WHEN coalesce((SELECT NEW.id_lote_entrada > t.ultimo_lote_entrada
                                                         FROM "kapro_pcp.total_item_producao" t
                                                        WHERE t.id_item_tabela_pcp = NEW.id_item_tabela_pcp), 0)
                                        THEN NULL ELSE NEW.id_item_tabela_pcp END
       AND le.producao = 1
     GROUP BY le.id_item_tabela_pcp;
    -- After it: add the entry (a no-op when the statement above counted it).
    UPDATE "kapro_pcp.total_item_producao"
       SET caixas = caixas + 1,
           peso = CASE WHEN NEW.peso IS NULL THEN peso ELSE coalesce(peso, 0.0) + NEW.peso END,
           ultimo_lote_entrada = NEW.id_lote_entrada
     WHERE id_item_tabela_pcp = NEW.id_item_tabela_pcp AND ultimo_lote_entrada < NEW.id_lote_entrada;
END;

CREATE TRIGGER IF NOT EXISTS "kapro_pcp.tg_total_item_producao_altera"
AFTER UPDATE OF id_lote_entrada, id_item_tabela_pcp, producao, peso ON "kapro_pcp.lote_entrada"
WHEN OLD.id_lote_entrada IS NOT NEW.id_lote_entrada OR OLD.id_item_tabela_pcp IS NOT NEW.id_item_tabela_pcp
  OR OLD.producao IS NOT NEW.producao OR OLD.peso IS NOT NEW.peso
BEGIN
    DELETE FROM "kapro_pcp.total_item_producao"
     WHERE id_item_tabela_pcp IN (OLD.id_item_tabela_pcp, NEW.id_item_tabela_pcp);
    INSERT INTO "kapro_pcp.total_item_producao"
    SELECT le.id_item_tabela_pcp, count(*), sum(le.peso), max(le.id_lote_entrada)
      FROM "kapro_pcp.lote_entrada" le
     WHERE le.id_item_tabela_pcp IN (OLD.id_item_tabela_pcp, NEW.id_item_tabela_pcp) AND le.producao = 1
     GROUP BY le.id_item_tabela_pcp;
END;

CREATE TRIGGER IF NOT EXISTS "kapro_pcp.tg_total_item_producao_exclui"
AFTER DELETE ON "kapro_pcp.lote_entrada"
WHEN OLD.producao = 1 AND OLD.id_item_tabela_pcp IS NOT NULL
BEGIN
    DELETE FROM "kapro_pcp.total_item_producao" WHERE id_item_tabela_pcp = OLD.id_item_tabela_pcp;
    INSERT INTO "kapro_pcp.total_item_producao"
    SELECT le.id_item_tabela_pcp, count(*), sum(le.peso), max(le.id_lote_entrada)
      FROM "kapro_pcp.lote_entrada" le
     WHERE le.id_item_tabela_pcp = OLD.id_item_tabela_pcp AND le.producao = 1
     GROUP BY le.id_item_tabela_pcp;
END;

CREATE TRIGGER IF NOT EXISTS "kapro_pcp.tg_total_ordem_produto_inclui"
AFTER INSERT ON "kapro_pcp.lote_entrada"
WHEN NEW.id_tabela_pcp IS NOT NULL AND NEW.sequencial_produto IS NOT NULL
BEGIN
    INSERT OR REPLACE INTO "kapro_pcp.total_ordem_produto"
    SELECT le.id_tabela_pcp, le.sequencial_produto, count(*), sum(coalesce(le.quantidade, 0)), max(le.id_lote_entrada)
      FROM "kapro_pcp.lote_entrada" le
     WHERE le.id_tabela_pcp = CASE WHEN coalesce((SELECT NEW.id_lote_entrada > t.ultimo_lote_entrada
                                                    FROM "kapro_pcp.total_ordem_produto" t
                                                   WHERE t.id_tabela_pcp = NEW.id_tabela_pcp
                                                     AND t.sequencial_produto = NEW.sequencial_produto), 0)
                                   THEN NULL ELSE NEW.id_tabela_pcp END
       AND le.sequencial_produto = NEW.sequencial_produto
     GROUP BY le.id_tabela_pcp, le.sequencial_produto;
    UPDATE "kapro_pcp.total_ordem_produto"
       SET entradas = entradas + 1,
           quantidade = quantidade + coalesce(NEW.quantidade, 0),
           ultimo_lote_entrada = NEW.id_lote_entrada
     WHERE id_tabela_pcp = NEW.id_tabela_pcp AND sequencial_produto = NEW.sequencial_produto
       AND ultimo_lote_entrada < NEW.id_lote_entrada;
END;

CREATE TRIGGER IF NOT EXISTS "kapro_pcp.tg_total_ordem_produto_altera"
AFTER UPDATE OF id_lote_entrada, id_tabela_pcp, sequencial_produto, quantidade ON "kapro_pcp.lote_entrada"
WHEN OLD.id_lote_entrada IS NOT NEW.id_lote_entrada OR OLD.id_tabela_pcp IS NOT NEW.id_tabela_pcp
  OR OLD.sequencial_produto IS NOT NEW.sequencial_produto OR OLD.quantidade IS NOT NEW.quantidade
BEGIN
    DELETE FROM "kapro_pcp.total_ordem_produto"
     WHERE (id_tabela_pcp = OLD.id_tabela_pcp AND sequencial_produto = OLD.sequencial_produto)
        OR (id_tabela_pcp = NEW.id_tabela_pcp AND sequencial_produto = NEW.sequencial_produto);
    INSERT INTO "kapro_pcp.total_ordem_produto"
    SELECT le.id_tabela_pcp, le.sequencial_produto, count(*), sum(coalesce(le.quantidade, 0)), max(le.id_lote_entrada)
      FROM "kapro_pcp.lote_entrada" le
     WHERE (le.id_tabela_pcp = OLD.id_tabela_pcp AND le.sequencial_produto = OLD.sequencial_produto)
        OR (le.id_tabela_pcp = NEW.id_tabela_pcp AND le.sequencial_produto = NEW.sequencial_produto)
     GROUP BY le.id_tabela_pcp, le.sequencial_produto;
END;

CREATE TRIGGER IF NOT EXISTS "kapro_pcp.tg_total_ordem_produto_exclui"
AFTER DELETE ON "kapro_pcp.lote_entrada"
WHEN OLD.id_tabela_pcp IS NOT NULL AND OLD.sequencial_produto IS NOT NULL
BEGIN
    DELETE FROM "kapro_pcp.total_ordem_produto"
     WHERE id_tabela_pcp = OLD.id_tabela_pcp AND sequencial_produto = OLD.sequencial_produto;
    INSERT INTO "kapro_pcp.total_ordem_produto"
    SELECT le.id_tabela_pcp, le.sequencial_produto, count(*), sum(coalesce(le.quantidade, 0)), max(le.id_lote_entrada)
      FROM "kapro_pcp.lote_entrada" le
     WHERE le.id_tabela_pcp = OLD.id_tabela_pcp AND le.sequencial_produto = OLD.sequencial_produto
     GROUP BY le.id_tabela_pcp, le.sequencial_produto;
END;

-- The pre-labels of an order and product that went to a separation lot (their sum of net weights reads
-- this index alone, in id order as before), and the one that closed the order's last lot: ranges of
-- the order's own pre-labels, whatever the history of other orders.
CREATE INDEX IF NOT EXISTS "kapro_pcp.ix_pre_etiqueta_ordem_separada"
    ON "kapro_pcp.pre_etiqueta" (id_tabela_pcp, sequencial_produto, id_pre_etiqueta, peso_liquido, id_lote_separacao)
 WHERE id_lote_separacao IS NOT NULL;
CREATE INDEX IF NOT EXISTS "kapro_pcp.ix_pre_etiqueta_ordem_ultima"
    ON "kapro_pcp.pre_etiqueta" (id_tabela_pcp, sequencial_produto)
 WHERE ultima_etiqueta_lote = 1;

-- Every total summed again from the rows.
DELETE FROM "kapro_pcp.total_item_producao";
INSERT INTO "kapro_pcp.total_item_producao"
SELECT le.id_item_tabela_pcp, count(*), sum(le.peso), max(le.id_lote_entrada)
  FROM "kapro_pcp.lote_entrada" le
 WHERE le.id_item_tabela_pcp IS NOT NULL AND le.producao = 1
 GROUP BY le.id_item_tabela_pcp;
DELETE FROM "kapro_pcp.total_ordem_produto";
INSERT INTO "kapro_pcp.total_ordem_produto"
SELECT le.id_tabela_pcp, le.sequencial_produto, count(*), sum(coalesce(le.quantidade, 0)), max(le.id_lote_entrada)
  FROM "kapro_pcp.lote_entrada" le
 WHERE le.id_tabela_pcp IS NOT NULL AND le.sequencial_produto IS NOT NULL
 GROUP BY le.id_tabela_pcp, le.sequencial_produto;
