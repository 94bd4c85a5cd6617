select count(*) qtd_amostras
  from kapro_pcp.pre_etiqueta pe
 where pe.id_lote_separacao = :id_lote_separacao
   and pe.amostra = 'S'
