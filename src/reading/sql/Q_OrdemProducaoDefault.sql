select to_char(t.id_tabela_pcp, '000000000') id_tabela_pcp,
       i.id_item_tabela_pcp,
       decode(t.data_programacao, null, 1, 0) generica,
       t.id_linha_producao,
       i.data_etiqueta,
       t.prioridade,
       i.prioridade_producao
  from kapro_pcp.parametros p,
       kapro_pcp.tabela_pcp t,
       kapro_pcp.item_tabela_pcp i,
       kapro_ven.produto pr
 where i.id_tabela_pcp = t.id_tabela_pcp
   and i.sequencial_produto = pr.sequencial_produto
   and (pr.codigo_produto = :codigo_produto or :codigo_produto = '0')
   and i.situacao not in ('C', 'P')
   and t.id_linha_producao = :id_linha_producao
   and p.codigo_empresa = :codigo_empresa
   and p.id_tabela_pcp = t.id_tabela_pcp
   and t.situacao = 'A'
   and i.situacao = 'A'
   and (nvl(i.id_processo, 0) = :id_processo or :id_processo = 0)
   and (p.utiliza_controle_producao = 0
        or (p.utiliza_controle_producao = 1
            and kapro_pcp.pkg_historico_horas_tabela_pcp.situacao_tabela_pcp(t.id_tabela_pcp) = 'Iniciada'
            and kapro_pcp.pkg_historico_horas_tabela_pcp.situacao_historico(t.id_tabela_pcp) = 'S'))
union
select to_char(t.id_tabela_pcp, '000000000') id_tabela_pcp,
       i.id_item_tabela_pcp,
       decode(t.data_programacao, null, 1, 0) generica,
       t.id_linha_producao,
       i.data_etiqueta,
       t.prioridade,
       i.prioridade_producao
  from kapro_ven.produto pr,
       kapro_pcp.item_tabela_pcp i,
       kapro_pcp.tabela_pcp t,
       kapro_pcp.linha_producao lp,
       kapro_pcp.parametros p
 where i.id_tabela_pcp = t.id_tabela_pcp
   and i.sequencial_produto = pr.sequencial_produto
   and (pr.codigo_produto = :codigo_produto or :codigo_produto = '0')
   and i.situacao not in ('C', 'P')
   and t.id_linha_producao = :id_linha_producao
   and t.id_linha_producao = lp.id_linha_producao
   and lp.codigo_empresa = p.codigo_empresa
   and t.situacao = 'A'
   and i.situacao = 'A'
   and t.data_programacao = :data
   and (nvl(i.id_processo, 0) = :id_processo or :id_processo = 0)
   and (nvl(p.utiliza_controle_producao, 0) = 0
        or (p.utiliza_controle_producao = 1
            and kapro_pcp.pkg_historico_horas_tabela_pcp.situacao_tabela_pcp(t.id_tabela_pcp) = 'Iniciada'
            and kapro_pcp.pkg_historico_horas_tabela_pcp.situacao_historico(t.id_tabela_pcp) in ('A', 'S')))
 order by 6, 7
