-- Twin of ../sql/upgrade_registro_etiqueta.sql: a box's label outcome as an entry of the weighing record.
ALTER TABLE kapro_pcp.registro_pesagem ADD COLUMN IF NOT EXISTS numero_alibi_caixa numeric(18);
ALTER TABLE kapro_pcp.registro_pesagem ADD COLUMN IF NOT EXISTS situacao_etiqueta text;
ALTER TABLE kapro_pcp.registro_pesagem ADD COLUMN IF NOT EXISTS motivo_etiqueta text;
ALTER TABLE kapro_pcp.registro_pesagem ADD COLUMN IF NOT EXISTS valores_etiqueta text;
