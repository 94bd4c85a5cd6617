-- The outcome of each box's label request (see schema.sql): two nullable columns.
ALTER TABLE kapro_pcp.producao_automatica ADD COLUMN IF NOT EXISTS situacao_etiqueta text;
ALTER TABLE kapro_pcp.producao_automatica ADD COLUMN IF NOT EXISTS motivo_etiqueta text;
