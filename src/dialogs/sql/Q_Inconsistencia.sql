SELECT i.*,
       SUBSTR(i.descricao_erro, 1, 250) descricao
  FROM kapro_fis.inconsistencia_contabilizacao i
 ORDER BY i.data, i.especie
