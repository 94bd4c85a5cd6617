-- Twin of ../sql/upgrade_lotes_do_dia.sql: a product's newest lot of a day and the day's highest lot
-- sequence as the first entry of a range (see schema.sql).
DROP INDEX IF EXISTS kapro_pcp.ix_lote_separacao_data;
CREATE INDEX IF NOT EXISTS ix_lote_separacao_dia_produto
    ON kapro_pcp.lote_separacao (data_lote, sequencial_produto, id_lote_separacao);
CREATE INDEX IF NOT EXISTS ix_lote_separacao_dia_sequencia
    ON kapro_pcp.lote_separacao (data_lote, sequencia_lote);
