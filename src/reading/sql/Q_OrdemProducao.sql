select t.id_tabela_pcp,
       t.id_tabela_pcp || ' - ' || t.descricao descricao,
       t.operacao,
       op.id_item_tabela_pcp,
       op.situacao,
       op.codigo_produto,
       op.prioridade_producao,
       op.id_tabela_pcp id_tabela_pcp_1,
       op.codigo_almoxarifado,
       op.imprime_etiqueta_pallet,
       op.id_layout_etiqueta_pallet,
       op.quantidade_produzida_pallet,
       op.unidade_produzida_pallet,
       op.enderecar_automaticamente,
       op.id_endereco_almoxarifado,
       op.pallet_distinto,
       op.exige_etiqueta_interna
  from kapro_pcp.tabela_pcp t
  left join (select x.*
               from (select i.id_item_tabela_pcp,
                            i.situacao,
                            pr.codigo_produto,
                            i.prioridade_producao,
                            i.id_tabela_pcp,
                            m.codigo_almoxarifado,
                            i.imprime_etiqueta_pallet,
                            i.id_layout_etiqueta_pallet,
                            i.quantidade_produzida_pallet,
                            decode(i.unidade_produzida_pallet, 'C', 'Cx', 'Kg') unidade_produzida_pallet,
                            nvl(i.enderecar_automaticamente, 0) enderecar_automaticamente,
                            i.id_endereco_almoxarifado,
                            i.pallet_distinto,
                            da.exige_etiqueta_interna,
                            nvl(lp.permite_selecionar_op, 0) permite_selecionar_op,
                            row_number() over (order by t2.prioridade, i.prioridade_producao) ordem_item
                       from kapro_pcp.item_tabela_pcp i
                       join kapro_pcp.tabela_pcp t2 on t2.id_tabela_pcp = i.id_tabela_pcp
                       join kapro_ven.produto pr on pr.sequencial_produto = i.sequencial_produto
                       join kapro_mat.material m on m.sequencial_produto = pr.sequencial_produto
                       join kapro_pcp.linha_producao lp on lp.id_linha_producao = t2.id_linha_producao
                       left join kapro_ven.ordem_venda ov on ov.id_ordem_venda = i.id_ordem_venda
                       left join kapro_pec.destino_abate da on da.id_destino_abate = ov.id_destino_abate
                      where i.id_tabela_pcp in (select c.numero from kapro.clausula_in c where c.chave = 9)
                        and i.situacao <> 'C'
                        and pr.codigo_produto = :codigo_produto) x
              where x.permite_selecionar_op <> 0
                 or x.ordem_item = 1) op
    on op.id_tabela_pcp = t.id_tabela_pcp
 where t.id_tabela_pcp in (select c.numero from kapro.clausula_in c where c.chave = 9)
   and nvl(kapro_pcp.pkg_linha_producao.visualizaOpTurno(t.id_tabela_pcp, t.id_linha_producao, 'I'), 1) = 1
 order by t.prioridade
