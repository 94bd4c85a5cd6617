-- The label outcome of a box in the weighing record: an entry of its own, added when the outcome is
-- known (the record takes no change to the box's entry), in the station's chain like any entry.
-- numero_alibi_caixa is the box's entry it follows; situacao_etiqueta the outcome as the box's
-- production-log row keeps it ('I', 'F', 'V'), motivo_etiqueta its reason, valores_etiqueta the layout
-- parameters the label got ("NAME=value" lines). NULL on a weighing's entry. The step to version 8.
ALTER TABLE "kapro_pcp.registro_pesagem" ADD COLUMN numero_alibi_caixa INTEGER;
ALTER TABLE "kapro_pcp.registro_pesagem" ADD COLUMN situacao_etiqueta TEXT;
ALTER TABLE "kapro_pcp.registro_pesagem" ADD COLUMN motivo_etiqueta TEXT;
ALTER TABLE "kapro_pcp.registro_pesagem" ADD COLUMN valores_etiqueta TEXT;
