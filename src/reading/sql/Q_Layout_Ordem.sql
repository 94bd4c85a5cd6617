select decode(:layout_reprocesso, 'S', i.id_layout_exp_reprocesso, i.id_layout_exp) id_layout_exp,
       i.id_idioma,
       i.id_layout_exp_reprocesso,
       le.ativo
  from kapro_pcp.item_tabela_pcp i
  join kapro_ven.produto p on p.sequencial_produto = i.sequencial_produto
  left join kapro_ven.layout_exp le
    on le.id_layout_exp = decode(:layout_reprocesso, 'S', i.id_layout_exp_reprocesso, i.id_layout_exp)
 where p.codigo_produto = :codigo_produto
   and i.id_tabela_pcp = :id_tabela_pcp
