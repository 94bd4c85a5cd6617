-- The day's pre-labels that went to a separation lot, as an index of their own (see schema.sql).
CREATE INDEX IF NOT EXISTS "kapro_pcp.ix_pre_etiqueta_dia_separada"
    ON "kapro_pcp.pre_etiqueta" (trunc(data_criacao), id_tabela_pcp, sequencial_produto)
 WHERE id_lote_separacao IS NOT NULL;
