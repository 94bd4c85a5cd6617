select l.id_linha_producao,
       l.codigo_empresa,
       l.descricao,
       l.codigo_almoxarifado_producao,
       l.FORNECEDOR_ESTEIRA_AUTOMAT,
       l.UTILIZA_ESTEIRA_AUTOMATIZADA,
       l.ID_LAYOUT_PRE_ETQ_PRODUTO,
       l.ID_LAYOUT_PRE_ETQ_QUANTIDADE,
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
   and u.usuario = TRIM(USER)
   and l.id_linha_producao = :id_linha_producao
