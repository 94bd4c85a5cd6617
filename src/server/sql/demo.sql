-- The demo plant. Placeholders filled in by loadDemoPlant: {{ESTACAO}} (this machine's station name),
-- {{HOJE}} / {{ONTEM}} / {{AGORA}} (date-times), {{LEITOR}} (reader serial port), {{IMPRESSORA}}
-- (label printer port).

-- Company, permissions and system settings
INSERT INTO "kapro_fis.empresa" (codigo_empresa, razao_social, nome_fantasia, sif)
VALUES (1, 'Frigorífico Serra Azul Ltda', 'Serra Azul', '4507');
INSERT INTO "kapro.empresas_permitidas" (codigo_empresa) VALUES (1);
INSERT INTO "kapro.config_kapro" (utiliza_rendimento) VALUES (0);
INSERT INTO "kapro_pec.parametros" (codigo_empresa, habilitado_ue) VALUES (1, 0);

INSERT INTO "kapro_mat.tipo_movimentacao" (codigo_tipo_movimentacao, descricao, codigo_especie) VALUES
    (1, 'PRODUÇÃO', 'PRD'),
    (2, 'REPROCESSAMENTO', 'REP'),
    (3, 'RECLASSIFICAÇÃO', 'RCL');

INSERT INTO "kapro_pcp.parametros" (
    codigo_empresa, producao, reprocessamento, reclassificacao, miudos, desossa, hora_inicio_dia,
    atualiza_tara_embalagem, informar_layout_reprocesso, impressao_automatica_producao,
    impressao_automatica_miudos, impressao_automatica_tendal, utiliza_estocagem_producao,
    utiliza_estocagem_miudos, tipo_mov_industrializado, tara_carretilha, tara_gancheira,
    desmontar_pallet_ler_etq_exp, imprime_lote_abate_testeira, utiliza_controle_paradas, id_motivo_estorno,
    id_tabela_pcp, utiliza_controle_producao)
VALUES (1, 1, 2, 3, 1, 1, NULL, 0, 0, 1, 1, 1, 0, 0, 1, 0.5, 0.3, 0, 0, 0, NULL, 100, 0);

INSERT INTO "kapro_pcp.parametro_numero_etiqueta" (codigo_empresa, formato_numero_caixa, imprime_empresa)
VALUES (1, '00000000', 1);
INSERT INTO "kapro_pcp.parametro_lote" (id_parametro_lote, codigo_empresa, numero_lote, operacao_lote, descricao)
VALUES (1, 1, '0001', 'PR', 'LOTE PADRÃO DE PRODUÇÃO');
INSERT INTO "kapro_pcp.turno" (id_turno, descricao, hora_inicio, hora_fim) VALUES (1, 'TURNO INTEGRAL', 0, 0);

-- Products, packaging, materials
INSERT INTO "kapro_ven.linha" (id_linha, descricao, origem) VALUES (1, 'BOVINOS - CORTES', 'P');
INSERT INTO "kapro_ven.embalagem" (
    id_embalagem, descricao, peso, utiliza_embalagem_plastica, peso_embalagem_plastica, quantidade_embalagem) VALUES
    (1, 'CAIXA PAPELÃO 20 KG', 0.8, 0, 0, 1),
    (2, 'CAIXA PAPELÃO COM SACO PLÁSTICO', 0.5, 1, 0.1, 1);

-- GTIN-14 with indicator 9 (variable-measure boxes): 9, a demo company prefix 7891234, the product
-- code and the check digit.
INSERT INTO "kapro_ven.produto" (
    sequencial_produto, codigo_produto, descricao, id_linha, id_embalagem, id_grupo_produto, unidade_medida,
    permite_peso_padrao, tipo_peso_padrao, peso_liquido, peso_bruto, variacao_peso_padrao_minimo,
    variacao_peso_padrao_maximo, tipo_classificacao, utiliza_gancheira, tara_gancheira, tara_carretilha,
    tara_producao, dias_validade, calcula_validade_sobre, quantidade_caixa, quantidade_pecas_caixa, gtin) VALUES
    (1, 10234, 'PICANHA BOVINA RESFRIADA', 1, 1, 1, 'KG', 0, NULL, 20, 22, 0, 0, NULL, 0, 0, 0, 0, 30, 'E', 1, 12,
     '97891234102341'),
    (2, 10235, 'CONTRA FILÉ BOVINO RESFRIADO', 1, 1, 1, 'KG', 0, NULL, 20, 22, 0, 0, NULL, 0, 0, 0, 0, 30, 'E', 1, 6,
     '97891234102358'),
    (3, 20100, 'HAMBÚRGUER BOVINO CONGELADO 10 KG', 1, 2, 2, 'KG', 1, 'V', 10, 10.5, 0.2, 0.3, NULL, 0, 0, 0, 0, 365,
     'E', 1, 10, '97891234201006'),
    (4, 30100, 'COSTELA BOVINA CONGELADA EXPORTAÇÃO', 1, 1, 1, 'KG', 0, NULL, 20, 22, 0, 0, NULL, 0, 0, 0, 0, 730,
     'E', 1, 8, '97891234301003'),
    (5, 10240, 'ALCATRA BOVINA RESFRIADA', 1, 1, 1, 'KG', 0, NULL, 20, 22, 0, 0, NULL, 0, 0, 0, 0, 30, 'E', 1, 10,
     '97891234102402');

INSERT INTO "kapro_mat.material" (codigo_material, sequencial_produto, descricao, codigo_almoxarifado, id_layout_exp)
VALUES
    (1, 1, 'PICANHA BOVINA RESFRIADA', 10, 1),
    (2, 2, 'CONTRA FILÉ BOVINO RESFRIADO', 10, 2),
    (3, 3, 'HAMBÚRGUER BOVINO CONGELADO 10 KG', 10, 1),
    (4, 4, 'COSTELA BOVINA CONGELADA EXPORTAÇÃO', 10, 1),
    (5, 5, 'ALCATRA BOVINA RESFRIADA', 10, 1);

-- Label layouts: 1 box label in ZPL (three resolutions), 2 box label as layout text, 3 error pre-label.
-- The box labels print the net weight, the box tare and the gross weight (net + box tare: the
-- PESO_BRUTO parameter adds only the tare that the weighing added back) and a GS1-128 barcode: (01)
-- the product's GTIN-14, (3103) the net weight in grams, (11) production and (17) expiry dates, (21)
-- the box number. Code 128 mode D (GS1) starts the symbol with FNC1, drops the parentheses from the
-- bars and prints them in the line below; the variable-length (21) comes last, so no FNC1 separator
-- is needed. ^CI28: the field texts are UTF-8.
INSERT INTO "kapro_ven.layout_exp" (
    id_layout_exp, descricao, prefixo, extensao, tipo, id_idioma, ativo, novo_layout, sql,
    layout_etiqueta, layout_etiqueta_300dpi, layout_etiqueta_600dpi) VALUES
(1, 'ETIQUETA DE CAIXA ZPL', 'CX', 'ZPL', 'E', 1, 1, 1,
'SELECT P.CODIGO_PRODUTO PRODUTO,
       P.DESCRICAO DESCRICAO,
       E.RAZAO_SOCIAL EMPRESA,
       E.SIF SIF,
       :NUMERO_CAIXA NUMERO_CAIXA,
       TO_CHAR(:NUMERO_ALIBI, ''FM999999999990'') NUMERO_ALIBI,
       TO_CHAR(:PESO_LIQUIDO, ''FM9990D000'', ''NLS_NUMERIC_CHARACTERS='''',.'''''') PESO_LIQUIDO,
       TO_CHAR(:TARA_CAIXA, ''FM9990D000'', ''NLS_NUMERIC_CHARACTERS='''',.'''''') TARA_CAIXA,
       TO_CHAR(:PESO_LIQUIDO + :TARA_CAIXA, ''FM9990D000'', ''NLS_NUMERIC_CHARACTERS='''',.'''''') PESO_BRUTO,
       TO_CHAR(:DATA_PRODUCAO, ''DD/MM/YYYY'') DATA_PRODUCAO,
       TO_CHAR(:DATA_VALIDADE, ''DD/MM/YYYY'') DATA_VALIDADE,
       ''(01)'' || P.GTIN || ''(3103)'' || TO_CHAR(ROUND(:PESO_LIQUIDO * 1000), ''FM000000'') ||
       ''(11)'' || TO_CHAR(:DATA_PRODUCAO, ''YYMMDD'') GS1_PRODUTO,
       ''(17)'' || TO_CHAR(:DATA_VALIDADE, ''YYMMDD'') || ''(21)'' || :NUMERO_CAIXA GS1_CAIXA,
       NVL((SELECT ''Destino: '' || D.DESCRICAO
              FROM KAPRO_PCP.ITEM_TABELA_PCP I, KAPRO_VEN.ORDEM_VENDA OV, KAPRO_PEC.DESTINO_ABATE D
             WHERE I.ID_ITEM_TABELA_PCP = :ID_ITEM_TABELA_PCP
               AND OV.ID_ORDEM_VENDA = I.ID_ORDEM_VENDA
               AND D.ID_DESTINO_ABATE = OV.ID_DESTINO_ABATE), '' '') ||
       NVL((SELECT ''   Lote de separação: '' || LS.SEQUENCIA_LOTE || '' de '' || TO_CHAR(LS.DATA_LOTE, ''DD/MM/YYYY'')
              FROM KAPRO_PCP.PRE_ETIQUETA PE, KAPRO_PCP.LOTE_SEPARACAO LS
             WHERE PE.ID_PRE_ETIQUETA = :ID_PRE_ETIQUETA
               AND LS.ID_LOTE_SEPARACAO = PE.ID_LOTE_SEPARACAO), '''') DESTINO_LOTE
  FROM KAPRO_VEN.PRODUTO P, KAPRO_FIS.EMPRESA E
 WHERE P.SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO
   AND E.CODIGO_EMPRESA = :CODIGO_EMPRESA',
'^XA^CI28^PW800^LL600
^FO30,16^A0N,26,26^FB740,1,0,L^FD<<EMPRESA>> - SIF <<SIF>>^FS
^FO30,46^A0N,34,34^FB740,1,0,L^FD<<DESCRICAO>>^FS
^FO30,86^A0N,26,26^FB740,1,0,L^FDProduto: <<PRODUTO>>   Caixa: <<NUMERO_CAIXA>>^FS
^FO30,118^A0N,28,28^FB740,1,0,L^FDPeso líquido: <<PESO_LIQUIDO>> kg^FS
^FO30,150^A0N,28,28^FB740,1,0,L^FDTara da caixa: <<TARA_CAIXA>> kg^FS
^FO30,182^A0N,28,28^FB740,1,0,L^FDPeso bruto: <<PESO_BRUTO>> kg   Alibi nº <<NUMERO_ALIBI>>^FS
^FO30,216^A0N,26,26^FB740,1,0,L^FDProdução: <<DATA_PRODUCAO>>   Validade: <<DATA_VALIDADE>>^FS
^FO30,248^A0N,24,24^FB740,1,0,L^FD<<DESTINO_LOTE>>^FS
^FO40,280^BY2^BCN,100,N,N,N,D^FD<<GS1_PRODUTO>>^FS
^FO30,384^A0N,24,24^FB740,1,0,C^FD<<GS1_PRODUTO>>^FS
^FO40,420^BY2^BCN,100,N,N,N,D^FD<<GS1_CAIXA>>^FS
^FO30,524^A0N,24,24^FB740,1,0,C^FD<<GS1_CAIXA>>^FS
^XZ',
'^XA^CI28^PW1200^LL900
^FO45,24^A0N,39,39^FB1110,1,0,L^FD<<EMPRESA>> - SIF <<SIF>>^FS
^FO45,69^A0N,51,51^FB1110,1,0,L^FD<<DESCRICAO>>^FS
^FO45,129^A0N,39,39^FB1110,1,0,L^FDProduto: <<PRODUTO>>   Caixa: <<NUMERO_CAIXA>>^FS
^FO45,177^A0N,42,42^FB1110,1,0,L^FDPeso líquido: <<PESO_LIQUIDO>> kg^FS
^FO45,225^A0N,42,42^FB1110,1,0,L^FDTara da caixa: <<TARA_CAIXA>> kg^FS
^FO45,273^A0N,42,42^FB1110,1,0,L^FDPeso bruto: <<PESO_BRUTO>> kg   Alibi nº <<NUMERO_ALIBI>>^FS
^FO45,324^A0N,39,39^FB1110,1,0,L^FDProdução: <<DATA_PRODUCAO>>   Validade: <<DATA_VALIDADE>>^FS
^FO45,372^A0N,36,36^FB1110,1,0,L^FD<<DESTINO_LOTE>>^FS
^FO60,420^BY3^BCN,150,N,N,N,D^FD<<GS1_PRODUTO>>^FS
^FO45,576^A0N,36,36^FB1110,1,0,C^FD<<GS1_PRODUTO>>^FS
^FO60,630^BY3^BCN,150,N,N,N,D^FD<<GS1_CAIXA>>^FS
^FO45,786^A0N,36,36^FB1110,1,0,C^FD<<GS1_CAIXA>>^FS
^XZ',
'^XA^CI28^PW2400^LL1800
^FO90,48^A0N,78,78^FB2220,1,0,L^FD<<EMPRESA>> - SIF <<SIF>>^FS
^FO90,138^A0N,102,102^FB2220,1,0,L^FD<<DESCRICAO>>^FS
^FO90,258^A0N,78,78^FB2220,1,0,L^FDProduto: <<PRODUTO>>   Caixa: <<NUMERO_CAIXA>>^FS
^FO90,354^A0N,84,84^FB2220,1,0,L^FDPeso líquido: <<PESO_LIQUIDO>> kg^FS
^FO90,450^A0N,84,84^FB2220,1,0,L^FDTara da caixa: <<TARA_CAIXA>> kg^FS
^FO90,546^A0N,84,84^FB2220,1,0,L^FDPeso bruto: <<PESO_BRUTO>> kg   Alibi nº <<NUMERO_ALIBI>>^FS
^FO90,648^A0N,78,78^FB2220,1,0,L^FDProdução: <<DATA_PRODUCAO>>   Validade: <<DATA_VALIDADE>>^FS
^FO90,744^A0N,72,72^FB2220,1,0,L^FD<<DESTINO_LOTE>>^FS
^FO120,840^BY6^BCN,300,N,N,N,D^FD<<GS1_PRODUTO>>^FS
^FO90,1152^A0N,72,72^FB2220,1,0,C^FD<<GS1_PRODUTO>>^FS
^FO120,1260^BY6^BCN,300,N,N,N,D^FD<<GS1_CAIXA>>^FS
^FO90,1572^A0N,72,72^FB2220,1,0,C^FD<<GS1_CAIXA>>^FS
^XZ'),
(2, 'ETIQUETA DE CAIXA TEXTO', 'CX', 'TXT', 'E', 1, 1, 0,
'SELECT P.CODIGO_PRODUTO CODIGO_PRODUTO,
       P.DESCRICAO DESCRICAO,
       :PESO_LIQUIDO PESO_LIQUIDO,
       :TARA_CAIXA TARA_CAIXA,
       :PESO_LIQUIDO + :TARA_CAIXA PESO_BRUTO,
       :NUMERO_CAIXA NUMERO_CAIXA,
       TO_CHAR(:NUMERO_ALIBI, ''FM999999999990'') NUMERO_ALIBI,
       :DATA_PRODUCAO DATA_PRODUCAO,
       :DATA_VALIDADE DATA_VALIDADE,
       ''(01)'' || P.GTIN || ''(3103)'' || TO_CHAR(ROUND(:PESO_LIQUIDO * 1000), ''FM000000'') ||
       ''(11)'' || TO_CHAR(:DATA_PRODUCAO, ''YYMMDD'') GS1_PRODUTO,
       ''(17)'' || TO_CHAR(:DATA_VALIDADE, ''YYMMDD'') || ''(21)'' || :NUMERO_CAIXA GS1_CAIXA
  FROM KAPRO_VEN.PRODUTO P
 WHERE P.SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO',
NULL, NULL, NULL),
(3, 'PRÉ-ETIQUETA DE ERRO', 'ERR', 'ZPL', 'E', 1, 1, 1,
'SELECT :NUMERO_CAIXA NUMERO_CAIXA,
       TO_CHAR(NVL(PA.DATA_CRIACAO, SYSDATE), ''DD/MM/YYYY HH24:MI:SS'') DATA_HORA,
       SUBSTR(PA.MENSAGEM_ERRO, 1, INSTR(PA.MENSAGEM_ERRO || '':'', '':'') - 1) CODIGO_ERRO,
       TRIM(SUBSTR(PA.MENSAGEM_ERRO, INSTR(PA.MENSAGEM_ERRO || '':'', '':'') + 1)) TEXTO_ERRO,
       REPLACE(REPLACE(PA.STRING_PLC, ''^'', '' ''), ''~'', '' '') LEITURA,
       CASE WHEN SUBSTR(PA.MENSAGEM_ERRO, 1, 10) IN (''ERROR_0008'', ''ERROR_0009'') THEN
            ''Peso lido: '' ||
            TO_CHAR(TO_NUMBER(SUBSTR(PA.STRING_PLC, 26, INSTR(PA.STRING_PLC, ''g'', 26) - 26)) / 1000, ''FM9990D000'', ''NLS_NUMERIC_CHARACTERS='''',.'''''') ||
            '' kg   Limites do líquido: '' ||
            (SELECT TO_CHAR(MIN(NVL(NULLIF(I.LIMITE_MINIMO_PESO, 0), NVL(P.PESO_BRUTO, 0) * 0.7)), ''FM9990D000'',
                            ''NLS_NUMERIC_CHARACTERS='''',.'''''') || '' a '' ||
                    TO_CHAR(MIN(NVL(NULLIF(I.LIMITE_MAXIMO_PESO, 0), NVL(P.PESO_BRUTO, 0) * 1.7)), ''FM9990D000'',
                            ''NLS_NUMERIC_CHARACTERS='''',.'''''')
               FROM KAPRO_PCP.PRE_ETIQUETA PE, KAPRO_VEN.PRODUTO P, KAPRO_PCP.ITEM_TABELA_PCP I
              WHERE PE.ID_PRE_ETIQUETA = PA.ID_PRE_ETIQUETA
                AND P.SEQUENCIAL_PRODUTO = PE.SEQUENCIAL_PRODUTO
                AND I.SEQUENCIAL_PRODUTO = PE.SEQUENCIAL_PRODUTO
                AND I.ID_TABELA_PCP = PA.ID_TABELA_PCP) || '' kg''
       END PESO_LIMITES
  FROM DUAL D
  LEFT JOIN KAPRO_PCP.PRODUCAO_AUTOMATICA PA ON PA.ID_PRODUCAO_AUTOMATICA = :NUMERO_CAIXA',
'^XA^CI28^PW800^LL600
^FO30,20^A0N,50,50^FB740,1,0,L^FDLEITURA COM ERRO^FS
^FO30,84^A0N,28,28^FB740,1,0,L^FDRegistro: <<NUMERO_CAIXA>>  <<DATA_HORA>>^FS
^FO30,130^A0N,36,36^FB740,1,0,L^FD<<CODIGO_ERRO>>^FS
^FO30,176^A0N,28,28^FB740,3,6,L^FD<<TEXTO_ERRO>>^FS
^FO30,262^A0N,26,26^FB740,1,0,L^FD<<PESO_LIMITES>>^FS
^FO30,300^A0N,24,24^FB740,2,4,L^FDLeitura: <<LEITURA>>^FS
^FO40,400^BY3^BCN,100,Y,N,N^FD<<NUMERO_CAIXA>>^FS
^XZ',
'^XA^CI28^PW1200^LL900
^FO45,30^A0N,75,75^FB1110,1,0,L^FDLEITURA COM ERRO^FS
^FO45,126^A0N,42,42^FB1110,1,0,L^FDRegistro: <<NUMERO_CAIXA>>  <<DATA_HORA>>^FS
^FO45,195^A0N,54,54^FB1110,1,0,L^FD<<CODIGO_ERRO>>^FS
^FO45,264^A0N,42,42^FB1110,3,9,L^FD<<TEXTO_ERRO>>^FS
^FO45,393^A0N,39,39^FB1110,1,0,L^FD<<PESO_LIMITES>>^FS
^FO45,450^A0N,36,36^FB1110,2,6,L^FDLeitura: <<LEITURA>>^FS
^FO60,600^BY4^BCN,150,Y,N,N^FD<<NUMERO_CAIXA>>^FS
^XZ',
'^XA^CI28^PW2400^LL1800
^FO90,60^A0N,150,150^FB2220,1,0,L^FDLEITURA COM ERRO^FS
^FO90,252^A0N,84,84^FB2220,1,0,L^FDRegistro: <<NUMERO_CAIXA>>  <<DATA_HORA>>^FS
^FO90,390^A0N,108,108^FB2220,1,0,L^FD<<CODIGO_ERRO>>^FS
^FO90,528^A0N,84,84^FB2220,3,18,L^FD<<TEXTO_ERRO>>^FS
^FO90,786^A0N,78,78^FB2220,1,0,L^FD<<PESO_LIMITES>>^FS
^FO90,900^A0N,72,72^FB2220,2,12,L^FDLeitura: <<LEITURA>>^FS
^FO120,1200^BY9^BCN,300,Y,N,N^FD<<NUMERO_CAIXA>>^FS
^XZ');

-- Records and fields of the text layout 2 (tipo 'V' a column of the data SQL, 'C' a constant). The
-- station's printer takes ZPL, so each record is one positioned ZPL field of the label (^FO ... ^FS):
-- the label prints line by line however the output channel joins the records' lines.
INSERT INTO "kapro_ven.layout_exp_registro" (id_layout_exp_registro, id_layout_exp, ordem, fixo, descricao) VALUES
    (21, 2, 1, 0, 'INÍCIO'),
    (22, 2, 2, 0, 'DESCRIÇÃO'),
    (23, 2, 3, 0, 'PRODUTO E CAIXA'),
    (24, 2, 4, 0, 'PESO LÍQUIDO'),
    (25, 2, 5, 0, 'TARA DA CAIXA'),
    (26, 2, 6, 0, 'PESO BRUTO'),
    (27, 2, 7, 0, 'DATAS'),
    (28, 2, 8, 0, 'CÓDIGO GS1-128 DO PRODUTO'),
    (30, 2, 9, 0, 'TEXTO DO CÓDIGO DO PRODUTO'),
    (31, 2, 10, 0, 'CÓDIGO GS1-128 DA CAIXA'),
    (32, 2, 11, 0, 'TEXTO DO CÓDIGO DA CAIXA'),
    (29, 2, 12, 0, 'FIM');
INSERT INTO "kapro_ven.layout_exp_campo" (
    id_layout_exp_campo, id_layout_exp_registro, ordem, tipo, formato, tamanho, conteudo, nome,
    elimina_espaco_vazio) VALUES
    (211, 21, 1, 'C', NULL, 20, '^XA^CI28^PW800^LL600', 'INICIO', 0),
    (221, 22, 1, 'C', NULL, 21, '^FO30,20^A0N,36,36^FB740,1,0,L^FD', 'CAMPO', 0),
    (222, 22, 2, 'V', NULL, 40, 'DESCRICAO', 'DESCRICAO', 1),
    (223, 22, 3, 'C', NULL, 3, '^FS', 'FIM_CAMPO', 0),
    (231, 23, 1, 'C', NULL, 30, '^FO30,70^A0N,26,26^FB740,1,0,L^FDProduto: ', 'CAMPO', 0),
    (232, 23, 2, 'V', 'FM999999999', 9, 'CODIGO_PRODUTO', 'CODIGO', 1),
    (233, 23, 3, 'C', NULL, 10, '   Caixa: ', 'ROTULO', 0),
    (234, 23, 4, 'V', NULL, 20, 'NUMERO_CAIXA', 'NUMERO', 1),
    (235, 23, 5, 'C', NULL, 3, '^FS', 'FIM_CAMPO', 0),
    (241, 24, 1, 'C', NULL, 40, '^FO30,110^A0N,28,28^FB740,1,0,L^FDPeso líquido: ', 'CAMPO', 0),
    (242, 24, 2, 'V', '990D000', 10, 'PESO_LIQUIDO', 'PESO', 1),
    (243, 24, 3, 'C', NULL, 6, ' kg^FS', 'FIM_CAMPO', 0),
    (251, 25, 1, 'C', NULL, 40, '^FO30,144^A0N,28,28^FB740,1,0,L^FDTara da caixa: ', 'CAMPO', 0),
    (252, 25, 2, 'V', '990D000', 10, 'TARA_CAIXA', 'TARA', 1),
    (253, 25, 3, 'C', NULL, 6, ' kg^FS', 'FIM_CAMPO', 0),
    (261, 26, 1, 'C', NULL, 40, '^FO30,178^A0N,28,28^FB740,1,0,L^FDPeso bruto: ', 'CAMPO', 0),
    (262, 26, 2, 'V', '990D000', 10, 'PESO_BRUTO', 'PESO', 1),
    (263, 26, 3, 'C', NULL, 15, ' kg   Alibi nº ', 'ROTULO', 0),
    (264, 26, 4, 'V', NULL, 12, 'NUMERO_ALIBI', 'NUMERO', 1),
    (265, 26, 5, 'C', NULL, 3, '^FS', 'FIM_CAMPO', 0),
    (271, 27, 1, 'C', NULL, 40, '^FO30,220^A0N,26,26^FB740,1,0,L^FDProdução: ', 'CAMPO', 0),
    (272, 27, 2, 'V', 'DD/MM/YYYY', 10, 'DATA_PRODUCAO', 'DATA', 0),
    (273, 27, 3, 'C', NULL, 13, '   Validade: ', 'ROTULO', 0),
    (274, 27, 4, 'V', 'DD/MM/YYYY', 10, 'DATA_VALIDADE', 'DATA', 0),
    (275, 27, 5, 'C', NULL, 3, '^FS', 'FIM_CAMPO', 0),
    (281, 28, 1, 'C', NULL, 40, '^FO40,262^BY2^BCN,100,N,N,N,D^FD', 'CAMPO', 0),
    (282, 28, 2, 'V', NULL, 60, 'GS1_PRODUTO', 'CODIGO', 1),
    (283, 28, 3, 'C', NULL, 3, '^FS', 'FIM_CAMPO', 0),
    (301, 30, 1, 'C', NULL, 40, '^FO30,366^A0N,24,24^FB740,1,0,C^FD', 'CAMPO', 0),
    (302, 30, 2, 'V', NULL, 60, 'GS1_PRODUTO', 'CODIGO', 1),
    (303, 30, 3, 'C', NULL, 3, '^FS', 'FIM_CAMPO', 0),
    (311, 31, 1, 'C', NULL, 40, '^FO40,404^BY2^BCN,100,N,N,N,D^FD', 'CAMPO', 0),
    (312, 31, 2, 'V', NULL, 60, 'GS1_CAIXA', 'CODIGO', 1),
    (313, 31, 3, 'C', NULL, 3, '^FS', 'FIM_CAMPO', 0),
    (321, 32, 1, 'C', NULL, 40, '^FO30,508^A0N,24,24^FB740,1,0,C^FD', 'CAMPO', 0),
    (322, 32, 2, 'V', NULL, 60, 'GS1_CAIXA', 'CODIGO', 1),
    (323, 32, 3, 'C', NULL, 3, '^FS', 'FIM_CAMPO', 0),
    (291, 29, 1, 'C', NULL, 3, '^XZ', 'FIM', 0);

-- Production lines: 1 scale station (serial reader + TCP scale), 2 conveyor with an Asuan PLC
INSERT INTO "kapro_pcp.linha_producao" (
    id_linha_producao, codigo_empresa, descricao, ativa, codigo_almoxarifado_producao, fornecedor_esteira_automat,
    utiliza_esteira_automatizada, id_layout_pre_etq_produto, id_layout_pre_etq_quantidade, tipo_processo,
    codigo_fabrica, desativar_controle_pc_produz, permite_selecionar_op, lote_abate_etiqueta_op_destino,
    informar_qtde_pecas, possui_etapas_producao, localiza_op_said_prod_codbarra, identifica_produto_produzir,
    permite_alt_dt_impres_sd_prd, id_layout_etq_entrada_desossa, id_layout_pre_etq_erro, imprime_etiqueta_erro,
    timeout_pesagem) VALUES
    (1, 1, 'LINHA 1 - BALANÇA E LEITOR', 1, 10, NULL, 1, NULL, NULL, 'D', '7', 0, 0, 0, 1, 0, 0, 0, 0, NULL, 3, 1,
     3000),
    (2, 1, 'LINHA 2 - ESTEIRA ASUAN', 1, 10, 'Asuan', 1, NULL, NULL, 'D', '8', 0, 0, 0, 1, 0, 0, 0, 0, NULL, 3, 0,
     3000);
INSERT INTO "kapro_pcp.usuario_linha_producao" (usuario, id_linha_producao) VALUES ('KAPRO', 1), ('KAPRO', 2);

INSERT INTO "kapro_pcp.processo" (id_processo, descricao) VALUES (1, 'DESOSSA');
INSERT INTO "kapro_pcp.linha_producao_processo" (
    id_linha_producao_processo, id_linha_producao, id_processo, sequencia, pesagem_entrada, pesagem_saida, agrupar,
    imprimir_etiqueta, codigo_almoxarifado) VALUES
    (1, 1, 1, 1, 'A', 'A', 1, 1, 10),
    (2, 2, 1, 1, 'A', 'A', 1, 1, 10);

-- This machine as a station: scale on TCP 127.0.0.1:4001 (frames: STX + 25 characters, stability 'E'
-- at 1, weight in grams as 7 digits at 3), pre-label reader on a serial port (codes end with CR)
INSERT INTO "kapro_pcp.balanca" (
    id_balanca, nome_modelo_balanca, rotina, forma_envio_peso, posicao_inicio_seq_pesagem, tamanho_seq_pesagem)
VALUES (1, 'BALANÇA GENÉRICA', 'G', 0, 0, 0);

INSERT INTO "kapro_pcp.parametro_balanca" (
    id_parametro_balanca, codigo_empresa, estacao, balanca,
    armazena_buffer, bits_dados, bits_parada, bits_segundos, caracter_estab, caracter_zerada,
    casas_decimais_arredonda_peso, controle_fluxo, fim_string, inicio_string, intervalo_peso, mascara_string_peso,
    numero_decimais, paridade, porta, posicoes_estab, posicoes_peso, quantidade_verificacao_peso, sleep,
    tamanho_string, utiliza_estabilizacao_balanca, variacao_verificacao_peso, utiliza_estabilizacao_balancao,
    porta_leitor, tipo_leitor, string_inicio_leitor, string_fim_leitor, bits_segundos_leitor, bits_dados_leitor,
    bits_parada_leitor, paridade_leitor, controle_fluxo_leitor, enviar_feedback_leitor_serial, ativa_leitor_2,
    utiliza_leitor_ph, equip_clas_utiliza, usa_spool_impressao_etiqueta, terminal_sem_porta_serial, utiliza_rfid,
    trocar_prod_balanca_zerada, porta_impressora_1, porta_impressora_2, terminal_dif, resolucao_impressora_zebra,
    plc_comunicacao, plc_tag_server, plc_tag_identificador, plc_tag_read_item1, plc_tag_write_item1)
VALUES (1, 1, {{ESTACAO}}, 'BALANÇA GENÉRICA',
    0, 8, 1, 9600, 'E', 'Z',
    3, 'NENHUM', 13, 2, 0, NULL,
    3, 'NENHUM', NULL, 1, 3, 2, 20,
    7, 1, 0, 1,
    {{LEITOR}}, 'SERIAL', NULL, char(13), 9600, 8,
    1, 'NENHUM', 'NENHUM', 0, 0,
    0, 0, 0, 0, 0,
    0, {{IMPRESSORA}}, NULL, 0, '1',
    'OPC', 'Kapro.Simulador.OPC', 'ESTEIRA1.IDENTIFICADOR', 'ESTEIRA1.LEITURA', 'ESTEIRA1.CONFIRMACAO');

INSERT INTO "kapro_pcp.parametro_balanca_item" (
    id_parametro_balanca_item, id_parametro_balanca, id_balanca, descricao_balanca, padrao, comunicacao, ip,
    ip_porta, detectar_porta_serial, comando_leitura_balanca, protocolo_captura_peso, tamanho_buffer)
VALUES (1, 1, 1, 'BALANÇA TCP DA LINHA 1', 1, 'I', '127.0.0.1', 4001, 0, 0, 0, 25);

-- Slaughter destinations and a sales order: 1 domestic market, 2 export with separation lots and sampling
INSERT INTO "kapro_pec.destino_abate" (
    id_destino_abate, sigla, descricao, mercado_interno, tipo_destino, modelo_rastreabilidade,
    utiliza_controle_peca, data_producao_data_abate, exige_etiqueta_interna, lote_abate_etiqueta,
    utiliza_separacao_lote, qtde_maxima_kg_lote, formatacao_lote, tempo_parada_lote, coleta_primeira_caixa_lote,
    coleta_aleatoria_caixa_lote, qtde_caixa_coleta_lote, coleta_ultima_caixa_lote, utiliza_coleta_lote,
    controle_lote_por_op, programado_op) VALUES
    (1, 'MI', 'MERCADO INTERNO', 1, 'D', 'N', 0, 0, 0, 0, 0, NULL, NULL, NULL, 0, 0, 0, 0, 0, 0, 0),
    (2, 'CN', 'EXPORTAÇÃO CHINA', 0, 'E', 'S', 0, 0, 0, 0, 1, 100, 'DDMMAA-PPPPP-SSS', 0.0416666666666667, 1, 1, 2,
     1, 1, 0, 0);
INSERT INTO "kapro_ven.ordem_venda" (id_ordem_venda, codigo_empresa, codigo_cliente, id_destino_abate, data_emissao)
VALUES (500, 1, 9001, 2, {{ONTEM}});

-- Production orders: 100 the company's default order (line 1), 101 and 102 scheduled for today
-- (line 1; 102 for the export destination), 200 active on the conveyor line 2
INSERT INTO "kapro_pcp.tabela_pcp" (
    id_tabela_pcp, codigo_empresa, descricao, operacao, situacao, id_linha_producao, data_programacao, prioridade,
    id_ordem_venda, id_familia, id_turno) VALUES
    (100, 1, 'OP PADRÃO LINHA 1', 'P', 'A', 1, NULL, 1, NULL, 1, NULL),
    (101, 1, 'OP PROGRAMADA CONTRA FILÉ', 'P', 'A', 1, {{HOJE}}, 2, NULL, 1, NULL),
    (102, 1, 'OP EXPORTAÇÃO CHINA COSTELA', 'P', 'A', 1, {{HOJE}}, 3, 500, 1, NULL),
    (200, 1, 'OP ESTEIRA ASUAN', 'P', 'A', 2, NULL, 1, NULL, 1, NULL);

INSERT INTO "kapro_pcp.item_tabela_pcp" (
    id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, situacao, prioridade_producao, id_processo, origem,
    id_ordem_venda, id_parametro_lote, id_idioma, data_producao, data_etiqueta, data_abate, qtd_minima_pecas,
    qtd_maxima_pecas, dias_validade, dias_congelamento, tipo_unidade_medida, limite_minimo_peso, limite_maximo_peso,
    quantidade_produzir, percentual_tolerancia, quantidade_produzida, tara_ordem_producao, tara_embalagem,
    fator_rastreabilidade_desossa, sexo, id_layout_exp, id_layout_exp_reprocesso) VALUES
    (1001, 100, 1, 'A', 1, NULL, NULL, NULL, 1, 1, NULL, NULL, NULL, 1, 20, 30, 0, 'P', 8, 25, 5000, 0, 0, 0, NULL, 1,
     'M', 1, 1),
    (1002, 100, 3, 'A', 2, NULL, NULL, NULL, 1, 1, NULL, NULL, NULL, 1, 20, 365, 0, 'P', 0, 0, 2000, 0, 0, 0, NULL, 1,
     NULL, 1, 1),
    (1011, 101, 2, 'A', 1, NULL, NULL, NULL, 1, 1, NULL, NULL, NULL, 2, 10, 30, 0, 'P', 10, 25, 3000, 0, 0, 0, NULL, 1,
     'M', 2, 2),
    (1021, 102, 4, 'A', 1, NULL, NULL, 500, 1, 1, NULL, NULL, NULL, 1, 12, 730, 0, 'P', 15, 25, 1000, 0, 0, 0, NULL, 1,
     'M', 1, 1),
    (2001, 200, 5, 'A', 1, NULL, NULL, NULL, 1, 1, NULL, NULL, NULL, 1, 20, 30, 0, 'P', 8, 25, 5000, 0, 0, 0, NULL, 1,
     'M', 1, 1),
    (2002, 200, 1, 'A', 2, NULL, NULL, NULL, 1, 1, NULL, NULL, NULL, 1, 20, 30, 0, 'P', 8, 25, 5000, 0, 0, 0, NULL, 1,
     'M', 1, 1);

INSERT INTO "kapro_pcp.historico_horas_tabela_pcp" (
    id_historico_horas_tabela_pcp, id_tabela_pcp, situacao, data_inicio, data_fim) VALUES
    (1, 100, 'A', {{HOJE}}, NULL);

-- Yesterday's closed separation lot of the export product
INSERT INTO "kapro_pcp.lote_separacao" (
    id_lote_separacao, codigo_empresa, data_lote, sequencial_produto, sequencia_lote, peso_limite_lote,
    peso_produzido, total_amostras, situacao)
VALUES (1, 1, {{ONTEM}}, 4, 1, 100, 98.4, 4, 'F');

-- Pre-labels ready to scan (code: product code 9 digits, pre-label id 10 digits, "110", pieces 2
-- digits, "0"): 1-10 picanha, 11-15 hambúrguer (standard weight), 16-20 contra filé, 21-30 costela
-- (export, separation lots), all line 1; 31-40 alcatra on line 2; 41 asks for a sample not collected.
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 41)
INSERT INTO "kapro_pcp.pre_etiqueta" (
    id_pre_etiqueta, id_linha_producao, sequencial_produto, pecas, amostra, amostra_automatica, data_criacao)
SELECT i,
       CASE WHEN i BETWEEN 31 AND 40 THEN 2 ELSE 1 END,
       CASE WHEN i <= 10 OR i = 41 THEN 1 WHEN i <= 15 THEN 3 WHEN i <= 20 THEN 2 WHEN i <= 30 THEN 4 ELSE 5 END,
       CASE WHEN i <= 10 OR i = 41 THEN 12 WHEN i <= 15 THEN 10 WHEN i <= 20 THEN 6 WHEN i <= 30 THEN 8 ELSE 10 END,
       CASE WHEN i = 41 THEN 'S' ELSE 'N' END,
       0,
       {{AGORA}}
  FROM n;

-- Operator messages for raw database errors (kapro.pkg_erro.mensagem_erro)
INSERT INTO "kapro.erro_traducao" (id_erro_traducao, texto_erro, mensagem, prioridade) VALUES
    (1, 'ORA-01979', 'Senha da permissão KAPRO_USER inválida. Verifique a configuração da estação.', 0),
    (2, 'ORA-00001', 'Registro já cadastrado.', 0),
    (3, 'UNIQUE constraint failed', 'Registro já cadastrado.', 0),
    (4, 'ORA-01400', 'Campo obrigatório não informado.', 0),
    (5, 'NOT NULL constraint failed', 'Campo obrigatório não informado.', 0),
    (6, 'ORA-02291', 'Registro relacionado não encontrado.', 0),
    (7, 'FOREIGN KEY constraint failed', 'Registro relacionado não encontrado.', 0),
    (8, 'ORA-01722', 'Número inválido.', 0),
    (9, 'ORA-01861', 'Data em formato inválido.', 0),
    (10, 'ORA-00942', 'Tabela ou visão inexistente no banco de dados.', 0),
    (11, 'no such table', 'Tabela ou visão inexistente no banco de dados.', 0),
    (12, 'no such column', 'Coluna inexistente no banco de dados.', 0),
    (13, 'database is locked', 'Banco de dados ocupado por outra estação. Tente novamente.', 0);

-- Sequences continue after the demo's own ids
UPDATE kapro_sequence SET value = 2 WHERE name = 'kapro_pcp.sq_lote_separacao';
