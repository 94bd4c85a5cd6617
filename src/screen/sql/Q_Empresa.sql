select 0 id_linha_producao,
       1 codigo_empresa,
       'TODAS' descricao,
       null codigo_almoxarifado_producao,
       null FORNECEDOR_ESTEIRA_AUTOMAT,
       1 UTILIZA_ESTEIRA_AUTOMATIZADA,
       null ID_LAYOUT_PRE_ETQ_PRODUTO,
       null LAYOUT_PRE_ETQ_QUANTIDADE,
       null TIPO_PROCESSO,
       null CODIGO_FABRICA,
       null DESATIVAR_CONTROLE_PC_PRODUZ,
       null PERMITE_SELECIONAR_OP,
       null LOTE_ABATE_ETIQUETA_OP_DESTINO,
       null INFORMAR_QTDE_PECAS,
       null POSSUI_ETAPAS_PRODUCAO,
       null LOCALIZA_OP_SAID_PROD_CODBARRA,
       null IDENTIFICA_PRODUTO_PRODUZIR,
       null PERMITE_ALT_DT_IMPRES_SD_PRD,
       null ID_LAYOUT_ETQ_ENTRADA_DESOSSA,
       null ID_LAYOUT_PRE_ETQ_ERRO,
       1 IMPRIME_ETIQUETA_ERRO,
       7000 timeout_pesagem
  from dual
union
select l.id_linha_producao,
       l.codigo_empresa,
       l.descricao,
       l.codigo_almoxarifado_producao,
       l.FORNECEDOR_ESTEIRA_AUTOMAT,
       l.UTILIZA_ESTEIRA_AUTOMATIZADA,
       l.ID_LAYOUT_PRE_ETQ_PRODUTO,
       l.ID_LAYOUT_PRE_ETQ_QUANTIDADE LAYOUT_PRE_ETQ_QUANTIDADE,
       l.TIPO_PROCESSO,
       l.CODIGO_FABRICA,
       l.DESATIVAR_CONTROLE_PC_PRODUZ,
       l.PERMITE_SELECIONAR_OP,
       l.LOTE_ABATE_ETIQUETA_OP_DESTINO,
       l.INFORMAR_QTDE_PECAS,
       l.POSSUI_ETAPAS_PRODUCAO,
       l.LOCALIZA_OP_SAID_PROD_CODBARRA,
       l.IDENTIFICA_PRODUTO_PRODUZIR,
       l.PERMITE_ALT_DT_IMPRES_SD_PRD,
       l.ID_LAYOUT_ETQ_ENTRADA_DESOSSA,
       l.ID_LAYOUT_PRE_ETQ_ERRO,
       l.IMPRIME_ETIQUETA_ERRO,
       l.timeout_pesagem
  from kapro_pcp.linha_producao l,
       kapro_fis.empresa e,
       kapro_pcp.usuario_linha_producao u
 where l.codigo_empresa = e.codigo_empresa
   and e.codigo_empresa in (select ep.codigo_empresa from kapro.empresas_permitidas ep)
   and l.ativa = 1
   and l.UTILIZA_ESTEIRA_AUTOMATIZADA = 1
   and u.id_linha_producao = l.id_linha_producao
   and u.usuario = trim(user)
 order by descricao
