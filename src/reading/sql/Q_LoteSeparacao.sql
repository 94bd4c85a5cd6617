select l.id_lote_separacao,
       l.codigo_empresa,
       l.data_lote,
       l.sequencial_produto,
       l.sequencia_lote,
       nvl(l.peso_limite_lote, 0) peso_limite_lote,
       nvl(l.peso_produzido, 0) peso_produzido,
       nvl(l.total_amostras, 0) total_amostras,
       l.situacao
  from kapro_pcp.lote_separacao l
 where (:id_lote_separacao <> 0 and l.id_lote_separacao = :id_lote_separacao)
    or (:id_lote_separacao = 0
        and l.id_lote_separacao = (select max(x.id_lote_separacao)
                                     from kapro_pcp.lote_separacao x
                                    where x.data_lote = :data_producao
                                      and x.sequencial_produto = :sequencial_produto))
