select m.id_layout_exp,
       le.id_idioma,
       le.ativo
  from kapro_ven.produto p
  join kapro_mat.material m on m.sequencial_produto = p.sequencial_produto
  left join kapro_ven.layout_exp le on le.id_layout_exp = m.id_layout_exp
 where p.codigo_produto = :codigo_produto
