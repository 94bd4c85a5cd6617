select nvl(emb.utiliza_embalagem_plastica, 0) utiliza_embalagem_plastica,
       nvl(emb.peso_embalagem_plastica, 0) peso_embalagem_plastica,
       decode(nvl(i.tara_ordem_producao, 0), 0, nvl(emb.peso, 0), i.tara_ordem_producao) peso_embalagem,
       nvl(i.tara_embalagem, 0) + nvl(i.tara_ordem_producao, 0) tara_embalagem_prg,
       nvl(i.tara_embalagem,
           kapro_ven.peso_bruto_produto(p.sequencial_produto, 0, :p_qtd_pc, 1, nvl(i.tara_ordem_producao, 0))
             - decode(nvl(i.tara_ordem_producao, 0), 0, nvl(emb.peso, 0), i.tara_ordem_producao)) tara_embalagem,
       kapro_ven.peso_bruto_produto(p.sequencial_produto, 0, :p_qtd_pc, 1, 0) tara_total
  from kapro_ven.produto p
  left join kapro_pcp.item_tabela_pcp i
    on i.sequencial_produto = p.sequencial_produto
   and i.id_item_tabela_pcp = :id_item_tabela_pcp
  left join kapro_ven.embalagem emb on emb.id_embalagem = p.id_embalagem
 where p.codigo_produto = :codigo_produto
