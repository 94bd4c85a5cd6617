-- The outcome of each box's label request (see schema.sql): two nullable columns.
ALTER TABLE "kapro_pcp.producao_automatica" ADD COLUMN situacao_etiqueta TEXT;
ALTER TABLE "kapro_pcp.producao_automatica" ADD COLUMN motivo_etiqueta TEXT;
