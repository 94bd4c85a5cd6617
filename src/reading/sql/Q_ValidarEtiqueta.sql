with item as
 (select i.id_item_tabela_pcp,
         i.id_tabela_pcp,
         i.id_ordem_venda,
         nvl(i.fator_rastreabilidade_desossa, 1) fator,
         pr.sequencial_produto,
         pr.id_grupo_produto,
         t.data_programacao,
         lp.codigo_empresa,
         lp.tipo_processo
    from kapro_pcp.item_tabela_pcp i
    join kapro_ven.produto pr on pr.sequencial_produto = i.sequencial_produto
    join kapro_pcp.tabela_pcp t on t.id_tabela_pcp = i.id_tabela_pcp
    join kapro_pcp.linha_producao lp on lp.id_linha_producao = t.id_linha_producao
   where i.id_item_tabela_pcp = :ID_ITEM_TABELA_PCP
     and pr.codigo_produto = :CODIGO_PRODUTO),
entradas as
 (select t.sequencial_produto,
         t.quantidade
    from kapro_pcp.total_ordem_produto t
    join item on item.id_tabela_pcp = t.id_tabela_pcp),
desossa as
 (select pd.sequencial_produto,
         nvl(pd.quantidade_cabecas, 1) cabecas
    from kapro_pec.pesagem_desossa pd
    join kapro_pcp.ordem_producao o on o.id_ordem_producao = pd.id_ordem_producao
    join kapro_pcp.linha_producao l on l.id_linha_producao = o.id_linha_producao
    join item on item.id_tabela_pcp = o.id_tabela_pcp
   where l.tipo_processo = 'D'),
carcacas as
 (select cp.classificacao
    from kapro_pec.carcaca_pesagem cp
    join kapro_pec.registro_abate ra on ra.id_registro_abate = cp.id_registro_abate
    join kapro_pec.lote_abate la on la.id_lote_abate = cp.id_lote_abate
    join kapro_pec.ordem_compra_gado ocg on ocg.id_ordem_compra_gado = la.id_ordem_compra_gado
    join item on item.codigo_empresa = ocg.codigo_empresa
   where item.tipo_processo = 'M'
     and trunc(la.data_abate) = item.data_programacao),
cabecas as
 (select nvl((select sum(d.cabecas)
                from desossa d
                join item on 1 = 1
               where d.sequencial_produto in (select g.sequencial_produto
                                                from kapro_pcp.grupo_materia_prima g
                                               where g.id_grupo_produto = item.id_grupo_produto)), 0)
         + nvl((select sum(d.cabecas)
                  from desossa d
                 where d.sequencial_produto not in (select g.sequencial_produto
                                                      from kapro_pcp.grupo_materia_prima g)), 0)
         + (select count(*)
              from carcacas c
              join item on item.id_ordem_venda is not null
              join kapro_ven.ordem_venda ov on ov.id_ordem_venda = item.id_ordem_venda
              join kapro_pec.destino_abate da on da.id_destino_abate = ov.id_destino_abate
             where (da.modelo_rastreabilidade = 'N' and c.classificacao in ('EX', 'NR'))
                or (da.modelo_rastreabilidade in ('S', 'B') and c.classificacao = 'EX'))
         + (select count(*)
              from carcacas c
              join item on item.id_ordem_venda is null
              join kapro_pec.destino_abate dm on dm.mercado_interno = 1 and dm.tipo_destino = 'D') quantidade
    from dual),
saidas as
 (select nvl((select e.quantidade
                from entradas e
                join item on item.sequencial_produto = e.sequencial_produto), 0)
         + round(nvl((select sum(decode(nvl(io.fator_rastreabilidade_desossa, 1),
                                        0, e.quantidade,
                                        e.quantidade / nvl(io.fator_rastreabilidade_desossa, 1)))
                        from entradas e
                        join kapro_ven.produto po on po.sequencial_produto = e.sequencial_produto
                        join item on item.id_grupo_produto = po.id_grupo_produto
                                 and item.sequencial_produto <> e.sequencial_produto
                        left join kapro_pcp.item_tabela_pcp io
                          on io.id_tabela_pcp = item.id_tabela_pcp
                         and io.sequencial_produto = e.sequencial_produto), 0)
                 * nvl((select item.fator from item), 1), 2)
         + nvl((select max(e.quantidade)
                  from entradas e
                  join kapro_ven.produto pc on pc.sequencial_produto = e.sequencial_produto
                  join kapro_pcp.familia_composicao_produto f on f.id_grupo_composicao = pc.id_grupo_produto
                  join item on item.sequencial_produto = f.sequencial_produto), 0)
         + nvl((select sum(e.quantidade)
                  from entradas e
                  join kapro_pcp.familia_composicao_produto f on f.sequencial_produto = e.sequencial_produto
                  join item on item.id_grupo_produto = f.id_grupo_produto), 0) quantidade
    from dual)
select round((select c.quantidade from cabecas c) * nvl((select item.fator from item), 1)
             - (select s.quantidade from saidas s), 2) QUANTIDADE_PC_RESTANTE
  from dual
