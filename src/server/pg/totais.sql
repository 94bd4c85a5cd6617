-- Running totals that a reading reads instead of summing the history: an order item's produced boxes
-- and weight, and the pieces entered per order and product: the twin of ../sql/totais.sql. Triggers on
-- the lot entries keep them in the writing transaction, on every path that inserts, updates or deletes
-- an entry.
--
-- A total is always exactly the figure the aggregate over the rows gives. Numbers are exact here, so a
-- new entry is simply added to its total (an upsert: stations that commit in another order than their
-- entries' ids still add up right, and two first entries of a key never collide). An update or a
-- delete sums the key's rows again, after locking the total row, so that the sum sees every entry a
-- concurrent writer of that total has committed.
--
-- Loaded with the routines on every new database and again by every upgrade: it creates what is
-- missing, replaces the functions and sums every total again from the rows.

-- Lot entries with producao = 1 of an order item: count(*), sum(peso), max(id_lote_entrada).
CREATE TABLE IF NOT EXISTS kapro_pcp.total_item_producao (
    id_item_tabela_pcp numeric(18) PRIMARY KEY,
    caixas numeric(18) NOT NULL,
    peso numeric,
    ultimo_lote_entrada numeric(18) NOT NULL
);

-- Lot entries of an order and product: count(*), sum(coalesce(quantidade, 0)), max(id_lote_entrada).
CREATE TABLE IF NOT EXISTS kapro_pcp.total_ordem_produto (
    id_tabela_pcp numeric(18) NOT NULL,
    sequencial_produto numeric(18) NOT NULL,
    entradas numeric(18) NOT NULL,
    quantidade numeric NOT NULL,
    ultimo_lote_entrada numeric(18) NOT NULL,
    PRIMARY KEY (id_tabela_pcp, sequencial_produto)
);

-- An order item's total summed again from its rows (gone when it has none).
CREATE OR REPLACE FUNCTION kapro_pcp.soma_total_item_producao(p_item numeric)
RETURNS void LANGUAGE sql AS $$
    SELECT 1 FROM kapro_pcp.total_item_producao WHERE id_item_tabela_pcp = p_item FOR UPDATE;
    INSERT INTO kapro_pcp.total_item_producao AS t
    SELECT le.id_item_tabela_pcp, count(*), sum(le.peso), max(le.id_lote_entrada)
      FROM kapro_pcp.lote_entrada le
     WHERE le.id_item_tabela_pcp = p_item AND le.producao = 1
     GROUP BY le.id_item_tabela_pcp
    ON CONFLICT (id_item_tabela_pcp) DO UPDATE
       SET caixas = excluded.caixas, peso = excluded.peso, ultimo_lote_entrada = excluded.ultimo_lote_entrada;
    DELETE FROM kapro_pcp.total_item_producao
     WHERE id_item_tabela_pcp = p_item
       AND NOT EXISTS (SELECT 1 FROM kapro_pcp.lote_entrada le
                        WHERE le.id_item_tabela_pcp = p_item AND le.producao = 1);
$$;

CREATE OR REPLACE FUNCTION kapro_pcp.soma_total_ordem_produto(p_ordem numeric, p_produto numeric)
RETURNS void LANGUAGE sql AS $$
    SELECT 1 FROM kapro_pcp.total_ordem_produto
     WHERE id_tabela_pcp = p_ordem AND sequencial_produto = p_produto FOR UPDATE;
    INSERT INTO kapro_pcp.total_ordem_produto AS t
    SELECT le.id_tabela_pcp, le.sequencial_produto, count(*), sum(coalesce(le.quantidade, 0)), max(le.id_lote_entrada)
      FROM kapro_pcp.lote_entrada le
     WHERE le.id_tabela_pcp = p_ordem AND le.sequencial_produto = p_produto
     GROUP BY le.id_tabela_pcp, le.sequencial_produto
    ON CONFLICT (id_tabela_pcp, sequencial_produto) DO UPDATE
       SET entradas = excluded.entradas, quantidade = excluded.quantidade,
           ultimo_lote_entrada = excluded.ultimo_lote_entrada;
    DELETE FROM kapro_pcp.total_ordem_produto
     WHERE id_tabela_pcp = p_ordem AND sequencial_produto = p_produto
       AND NOT EXISTS (SELECT 1 FROM kapro_pcp.lote_entrada le
                        WHERE le.id_tabela_pcp = p_ordem AND le.sequencial_produto = p_produto);
$$;

CREATE OR REPLACE FUNCTION kapro_pcp.tg_total_item_producao()
RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF TG_OP = 'INSERT' THEN
        IF NEW.producao = 1 AND NEW.id_item_tabela_pcp IS NOT NULL THEN
            INSERT INTO kapro_pcp.total_item_producao AS t
            VALUES (NEW.id_item_tabela_pcp, 1, NEW.peso, NEW.id_lote_entrada)
            ON CONFLICT (id_item_tabela_pcp) DO UPDATE
               SET caixas = t.caixas + 1,
                   peso = CASE WHEN NEW.peso IS NULL THEN t.peso ELSE coalesce(t.peso, 0) + NEW.peso END,
                   ultimo_lote_entrada = greatest(t.ultimo_lote_entrada, NEW.id_lote_entrada);
        END IF;
        RETURN NULL;
    END IF;
    IF TG_OP = 'UPDATE' AND NOT (OLD.id_lote_entrada IS DISTINCT FROM NEW.id_lote_entrada
            OR OLD.id_item_tabela_pcp IS DISTINCT FROM NEW.id_item_tabela_pcp
            OR OLD.producao IS DISTINCT FROM NEW.producao OR OLD.peso IS DISTINCT FROM NEW.peso) THEN
        RETURN NULL;
    END IF;
    IF TG_OP = 'DELETE' AND NOT (OLD.producao = 1 AND OLD.id_item_tabela_pcp IS NOT NULL) THEN
        RETURN NULL;
    END IF;
    PERFORM kapro_pcp.soma_total_item_producao(OLD.id_item_tabela_pcp);
    IF TG_OP = 'UPDATE' AND NEW.id_item_tabela_pcp IS DISTINCT FROM OLD.id_item_tabela_pcp THEN
        PERFORM kapro_pcp.soma_total_item_producao(NEW.id_item_tabela_pcp);
    END IF;
    RETURN NULL;
END;
$$;

CREATE OR REPLACE FUNCTION kapro_pcp.tg_total_ordem_produto()
RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF TG_OP = 'INSERT' THEN
        IF NEW.id_tabela_pcp IS NOT NULL AND NEW.sequencial_produto IS NOT NULL THEN
            INSERT INTO kapro_pcp.total_ordem_produto AS t
            VALUES (NEW.id_tabela_pcp, NEW.sequencial_produto, 1, coalesce(NEW.quantidade, 0), NEW.id_lote_entrada)
            ON CONFLICT (id_tabela_pcp, sequencial_produto) DO UPDATE
               SET entradas = t.entradas + 1,
                   quantidade = t.quantidade + coalesce(NEW.quantidade, 0),
                   ultimo_lote_entrada = greatest(t.ultimo_lote_entrada, NEW.id_lote_entrada);
        END IF;
        RETURN NULL;
    END IF;
    IF TG_OP = 'UPDATE' AND NOT (OLD.id_lote_entrada IS DISTINCT FROM NEW.id_lote_entrada
            OR OLD.id_tabela_pcp IS DISTINCT FROM NEW.id_tabela_pcp
            OR OLD.sequencial_produto IS DISTINCT FROM NEW.sequencial_produto
            OR OLD.quantidade IS DISTINCT FROM NEW.quantidade) THEN
        RETURN NULL;
    END IF;
    IF TG_OP = 'DELETE' AND (OLD.id_tabela_pcp IS NULL OR OLD.sequencial_produto IS NULL) THEN
        RETURN NULL;
    END IF;
    PERFORM kapro_pcp.soma_total_ordem_produto(OLD.id_tabela_pcp, OLD.sequencial_produto);
    IF TG_OP = 'UPDATE' THEN
        PERFORM kapro_pcp.soma_total_ordem_produto(NEW.id_tabela_pcp, NEW.sequencial_produto);
    END IF;
    RETURN NULL;
END;
$$;

CREATE OR REPLACE TRIGGER tg_total_item_producao
AFTER INSERT OR UPDATE OR DELETE ON kapro_pcp.lote_entrada
FOR EACH ROW EXECUTE FUNCTION kapro_pcp.tg_total_item_producao();
CREATE OR REPLACE TRIGGER tg_total_ordem_produto
AFTER INSERT OR UPDATE OR DELETE ON kapro_pcp.lote_entrada
FOR EACH ROW EXECUTE FUNCTION kapro_pcp.tg_total_ordem_produto();

-- The pre-labels of an order and product that went to a separation lot, and the one that closed the
-- order's last lot: ranges of the order's own pre-labels, whatever the history of other orders.
CREATE INDEX IF NOT EXISTS ix_pre_etiqueta_ordem_separada
    ON kapro_pcp.pre_etiqueta (id_tabela_pcp, sequencial_produto, id_pre_etiqueta, peso_liquido, id_lote_separacao)
 WHERE id_lote_separacao IS NOT NULL;
CREATE INDEX IF NOT EXISTS ix_pre_etiqueta_ordem_ultima
    ON kapro_pcp.pre_etiqueta (id_tabela_pcp, sequencial_produto)
 WHERE ultima_etiqueta_lote = 1;

-- Every total summed again from the rows.
DELETE FROM kapro_pcp.total_item_producao;
INSERT INTO kapro_pcp.total_item_producao
SELECT le.id_item_tabela_pcp, count(*), sum(le.peso), max(le.id_lote_entrada)
  FROM kapro_pcp.lote_entrada le
 WHERE le.id_item_tabela_pcp IS NOT NULL AND le.producao = 1
 GROUP BY le.id_item_tabela_pcp;
DELETE FROM kapro_pcp.total_ordem_produto;
INSERT INTO kapro_pcp.total_ordem_produto
SELECT le.id_tabela_pcp, le.sequencial_produto, count(*), sum(coalesce(le.quantidade, 0)), max(le.id_lote_entrada)
  FROM kapro_pcp.lote_entrada le
 WHERE le.id_tabela_pcp IS NOT NULL AND le.sequencial_produto IS NOT NULL
 GROUP BY le.id_tabela_pcp, le.sequencial_produto;
