select to_char(t.id_tabela_pcp, '000000000') id_tabela_pcp,
       t.prioridade,
       nvl(trunc(i.data_etiqueta), trunc(sysdate)) data_ordem,
       i.id_item_tabela_pcp,
       decode(t.data_programacao, null, 1, 0) generica,
       i.data_etiqueta,
       t.descricao
  from kapro_pcp.tabela_pcp t
  join kapro_pcp.linha_producao lp on lp.id_linha_producao = t.id_linha_producao
  join kapro_pcp.item_tabela_pcp i on i.id_tabela_pcp = t.id_tabela_pcp
  join kapro_ven.produto pr on pr.sequencial_produto = i.sequencial_produto
  left join kapro_pcp.parametros p on p.codigo_empresa = lp.codigo_empresa
 where i.situacao = 'A'
   and t.situacao = 'A'
   and pr.codigo_produto = :codigo_produto
   and t.id_linha_producao = :id_linha_producao
   and (nvl(i.id_processo, 0) = :id_processo or :id_processo = 0)
   and nvl(kapro_pcp.pkg_linha_producao.visualizaOpTurno(t.id_tabela_pcp, t.id_linha_producao, 'I'), 1) = 1
   and (nvl(p.utiliza_controle_producao, 0) = 0
        or (p.utiliza_controle_producao = 1
            and kapro_pcp.pkg_historico_horas_tabela_pcp.situacao_tabela_pcp(t.id_tabela_pcp) = 'Iniciada'
            and kapro_pcp.pkg_historico_horas_tabela_pcp.situacao_historico(t.id_tabela_pcp) in ('A', 'S')))
 order by t.prioridade,
          i.prioridade_producao,
          nvl(trunc(i.data_etiqueta), trunc(sysdate))
