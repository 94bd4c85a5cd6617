-- Twin of ../sql/upgrade_sucesso_unico.sql: at most one success row per pre-label (see schema.sql).
-- A database where a pre-label already has more than one cannot take the rule: the step stops with
-- a message that names the problem and the pre-labels, and the upgrade leaves the database as it was.
DO $$
DECLARE
    duplicadas text;
BEGIN
    SELECT string_agg(id_pre_etiqueta::text, ', ' ORDER BY id_pre_etiqueta)
      INTO duplicadas
      FROM (SELECT id_pre_etiqueta
              FROM kapro_pcp.producao_automatica
             WHERE mensagem_erro = 'Gerado Lote Entrada' AND id_pre_etiqueta IS NOT NULL
             GROUP BY id_pre_etiqueta
            HAVING count(*) > 1) d;
    IF duplicadas IS NOT NULL THEN
        RAISE EXCEPTION 'pré-etiquetas com mais de uma linha ''Gerado Lote Entrada'' em kapro_pcp.producao_automatica: %; deixe uma por pré-etiqueta e atualize de novo', duplicadas;
    END IF;
END;
$$;
CREATE UNIQUE INDEX IF NOT EXISTS ux_producao_automatica_sucesso
    ON kapro_pcp.producao_automatica (id_pre_etiqueta) WHERE mensagem_erro = 'Gerado Lote Entrada';
