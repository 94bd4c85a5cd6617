select t.id_tabela_pcp,
       t.id_tabela_pcp || ' - ' || t.descricao op,
       t.descricao,
       t.prioridade,
       t.data_fechamento,
       t.data_encerramento,
       h.situacao situacao_historico,
       t.situacao,
       i.quantidade_produzir,
       da.programado_op,
       nvl(da.qtde_maxima_kg_lote, 0) qtde_maxima_kg_lote,
       nvl((select sum(pe.peso_liquido)
              from kapro_pcp.pre_etiqueta pe
             where pe.id_tabela_pcp = t.id_tabela_pcp
               and pe.sequencial_produto = i.sequencial_produto
               and pe.id_lote_separacao is not null), 0) peso_liquido,
       nvl(da.qtde_maxima_kg_lote, 0)
         - nvl((select sum(pe.peso_liquido)
                  from kapro_pcp.pre_etiqueta pe
                 where pe.id_tabela_pcp = t.id_tabela_pcp
                   and pe.sequencial_produto = i.sequencial_produto
                   and pe.id_lote_separacao is not null), 0) restante
  from kapro_pcp.tabela_pcp t
  join kapro_pcp.item_tabela_pcp i on i.id_tabela_pcp = t.id_tabela_pcp
  join kapro_ven.ordem_venda ov on ov.id_ordem_venda = i.id_ordem_venda
  join kapro_pec.destino_abate da on da.id_destino_abate = ov.id_destino_abate
  left join kapro_pcp.historico_horas_tabela_pcp h on h.id_tabela_pcp = t.id_tabela_pcp
 where t.id_linha_producao = :id_linha_producao
   and t.data_programacao = :data_producao
   and i.sequencial_produto = :sequencial_produto
   and da.id_destino_abate = :id_destino_abate
   and not exists (select 1
                     from kapro_pcp.pre_etiqueta u
                    where u.id_tabela_pcp = t.id_tabela_pcp
                      and u.sequencial_produto = i.sequencial_produto
                      and u.ultima_etiqueta_lote = 1)
 order by t.prioridade, t.id_tabela_pcp
