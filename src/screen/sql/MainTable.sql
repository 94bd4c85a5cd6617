select pa.id_producao_automatica,
       to_char(pa.id_pre_etiqueta) id_pre_etiqueta,
       pa.id_linha_producao,
       pa.data_criacao,
       pa.mensagem_erro mensagem,
       le.data_etiqueta,
       nvl(le.id_tabela_pcp, pa.id_tabela_pcp) op,
       le.numero_caixa,
       decode(pr.tara_producao, 0, le.tara_total, pr.tara_producao) tara,
       le.peso + decode(pr.tara_producao, 0, le.tara_total, pr.tara_producao) peso,
       nvl(le.peso, pe.peso_liquido) peso_liquido,
       pr.codigo_produto,
       pr.descricao descproduto,
       le.quantidade qtd_pecas,
       pa.situacao_etiqueta
  from kapro_pcp.producao_automatica pa
  join kapro_pcp.pre_etiqueta pe
    on pe.id_pre_etiqueta = pa.id_pre_etiqueta
  join kapro_ven.produto pr
    on pr.sequencial_produto = pe.sequencial_produto
  left join kapro_pcp.lote_entrada le
    on le.id_lote_entrada = pa.id_lote_entrada
 where pa.origem_automatica = 1
   and pa.data_criacao >= :data_criacao
   and pa.data_criacao < :data_criacao + 1
   and (:id_linha_producao = 0 or nvl(pa.id_linha_producao, 0) = :id_linha_producao)
union all
select pa.id_producao_automatica,
       to_char(pa.id_pre_etiqueta) id_pre_etiqueta,
       pa.id_linha_producao,
       pa.data_criacao,
       pa.mensagem_erro mensagem,
       null data_etiqueta,
       null op,
       null numero_caixa,
       null tara,
       null peso,
       null peso_liquido,
       null codigo_produto,
       null descproduto,
       null qtd_pecas,
       pa.situacao_etiqueta
  from kapro_pcp.producao_automatica pa
 where pa.id_pre_etiqueta is null
   and pa.data_criacao >= :data_criacao
   and pa.data_criacao < :data_criacao + 1
   and (:id_linha_producao = 0 or nvl(pa.id_linha_producao, 0) = :id_linha_producao)
 order by id_producao_automatica desc
