-- At most one success row per pre-label (see schema.sql). A file where a pre-label already has more
-- than one cannot take the rule: the step stops with a message that names the problem, and the
-- upgrade leaves the file as it was. Which of the rows is the box must then be settled by hand.
CREATE TEMP TABLE kapro_sucesso_duplicado (
    pre_etiquetas INTEGER
        CONSTRAINT "pré-etiquetas com mais de uma linha 'Gerado Lote Entrada' em kapro_pcp.producao_automatica; deixe uma por pré-etiqueta e atualize de novo"
        CHECK (pre_etiquetas = 0)
);
INSERT INTO kapro_sucesso_duplicado
SELECT count(*)
  FROM (SELECT id_pre_etiqueta
          FROM "kapro_pcp.producao_automatica"
         WHERE mensagem_erro = 'Gerado Lote Entrada' AND id_pre_etiqueta IS NOT NULL
         GROUP BY id_pre_etiqueta
        HAVING count(*) > 1);
DROP TABLE kapro_sucesso_duplicado;
CREATE UNIQUE INDEX IF NOT EXISTS "kapro_pcp.ux_producao_automatica_sucesso"
    ON "kapro_pcp.producao_automatica" (id_pre_etiqueta) WHERE mensagem_erro = 'Gerado Lote Entrada';
