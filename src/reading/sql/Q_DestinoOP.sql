select da.id_destino_abate,
       da.sigla,
       nvl(da.utiliza_separacao_lote, 0) utiliza_separacao_lote,
       nvl(da.qtde_maxima_kg_lote, 0) qtde_maxima_kg_lote,
       da.formatacao_lote,
       nvl(da.tempo_parada_lote, 0) tempo_parada_lote,
       nvl(da.coleta_primeira_caixa_lote, 0) coleta_primeira_caixa_lote,
       nvl(da.coleta_aleatoria_caixa_lote, 0) coleta_aleatoria_caixa_lote,
       nvl(da.qtde_caixa_coleta_lote, 0) qtde_caixa_coleta_lote,
       nvl(da.coleta_ultima_caixa_lote, 0) coleta_ultima_caixa_lote,
       nvl(da.utiliza_coleta_lote, 0) utiliza_coleta_lote,
       t.id_familia,
       decode(i.tipo_unidade_medida, 'P', i.quantidade_produzir, i.quantidade_produzir * nvl(p.peso_liquido, 0)) quantidade_produzir,
       nvl(da.controle_lote_por_op, 0) controle_lote_por_op
  from kapro_pcp.item_tabela_pcp i
  join kapro_pcp.tabela_pcp t on t.id_tabela_pcp = i.id_tabela_pcp
  join kapro_ven.produto p on p.sequencial_produto = i.sequencial_produto
  join kapro_ven.ordem_venda ov on ov.id_ordem_venda = i.id_ordem_venda
  join kapro_pec.destino_abate da on da.id_destino_abate = ov.id_destino_abate
 where i.id_tabela_pcp = :id_tabela_pcp
   and i.sequencial_produto = :sequencial_produto
