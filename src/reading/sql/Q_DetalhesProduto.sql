select p.sequencial_produto,
       p.codigo_produto,
       p.permite_peso_padrao,
       p.tipo_peso_padrao,
       nvl(p.peso_liquido, 0) peso_liquido,
       nvl(p.peso_bruto, 0) peso_bruto,
       nvl(p.variacao_peso_padrao_minimo, 0) variacao_peso_padrao_minimo,
       nvl(p.variacao_peso_padrao_maximo, 0) variacao_peso_padrao_maximo,
       p.tipo_classificacao,
       p.utiliza_gancheira,
       p.tara_gancheira,
       p.tara_carretilha,
       op.id_tabela_pcp,
       op.id_item_tabela_pcp,
       op.operacao,
       op.id_ordem_venda,
       op.data_producao,
       op.data_etiqueta,
       op.data_abate,
       nvl(op.qtd_minima_pecas, 0) qtd_minima_pecas,
       nvl(op.qtd_maxima_pecas, 0) qtd_maxima_pecas,
       nvl(op.dias_validade, p.dias_validade) dias_validade,
       nvl(op.tipo_unidade_medida, 'U') tipo_unidade_medida,
       nvl(op.limite_minimo_peso, 0) limite_minimo_peso,
       nvl(op.limite_maximo_peso, 0) limite_maximo_peso,
       op.numero_lote,
       op.operacao_lote,
       op.id_parametro_lote,
       nvl(op.id_idioma, le.id_idioma) id_idioma,
       decode(nvl(p.calcula_validade_sobre, 'E'), 'E', op.data_etiqueta, op.data_abate)
         + nvl(op.dias_validade, p.dias_validade) data_validade,
       op.dias_congelamento,
       op.sexo,
       op.quantidade_produzir,
       nvl(op.limite_minimo_peso, nvl(p.peso_bruto, 0) * 0.7) limite_peso,
       le.ativo,
       op.lote_abate_etiqueta,
       op.exige_etiqueta_interna
  from kapro_ven.produto p
  join kapro_ven.linha l on l.id_linha = p.id_linha
  join kapro_mat.material m on m.sequencial_produto = p.sequencial_produto
  left join kapro_ven.layout_exp le on le.id_layout_exp = m.id_layout_exp
  left join (select i.sequencial_produto,
                    t.id_tabela_pcp,
                    i.id_item_tabela_pcp,
                    t.operacao,
                    i.origem,
                    nvl(t.id_ordem_venda, i.id_ordem_venda) id_ordem_venda,
                    i.data_producao,
                    i.data_etiqueta,
                    i.data_abate,
                    i.qtd_minima_pecas,
                    i.qtd_maxima_pecas,
                    i.dias_validade,
                    i.tipo_unidade_medida,
                    i.limite_minimo_peso,
                    i.limite_maximo_peso,
                    pl.numero_lote,
                    pl.operacao_lote,
                    pl.id_parametro_lote,
                    i.id_idioma,
                    i.dias_congelamento,
                    i.sexo,
                    i.quantidade_produzir * (1 + nvl(i.percentual_tolerancia, 0) / 100) quantidade_produzir,
                    da.lote_abate_etiqueta,
                    da.exige_etiqueta_interna
               from kapro_pcp.item_tabela_pcp i
               join kapro_pcp.tabela_pcp t on t.id_tabela_pcp = i.id_tabela_pcp
               left join kapro_pcp.parametro_lote pl on pl.id_parametro_lote = i.id_parametro_lote
               left join kapro_ven.ordem_venda ov on ov.id_ordem_venda = nvl(t.id_ordem_venda, i.id_ordem_venda)
               left join kapro_pec.destino_abate da on da.id_destino_abate = ov.id_destino_abate
              where i.id_item_tabela_pcp = :id_item_tabela_pcp
                and i.id_tabela_pcp = :ordem_producao) op
    on op.sequencial_produto = p.sequencial_produto
 where p.codigo_produto = :codigo_produto
   and nvl(op.origem, l.origem) = :origem
