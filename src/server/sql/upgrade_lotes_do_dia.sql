-- The day's highest lot sequence as the first entry of a range (see schema.sql).
CREATE INDEX IF NOT EXISTS "kapro_pcp.ix_lote_separacao_dia_sequencia"
    ON "kapro_pcp.lote_separacao" (data_lote, sequencia_lote);
