-- Schema of the ERP objects the production module reads and writes, on a PostgreSQL 15 server: the
-- twin of ../sql/schema.sql, which stays the reference (a change there is made here too).
-- The ERP's schemas are real schemas; tables and columns are lower-case unquoted names, so the
-- module's KAPRO_PCP.PRODUCAO_AUTOMATICA reaches kapro_pcp.producao_automatica as written.
-- Types as the ERP keeps them: whole numbers (ids, codes, flags; INTEGER on the file) numeric(18), the
-- layer reads them as integers; other numbers (REAL) numeric; date-times timestamp (the station's wall
-- clock, without zone); texts text. Sequences are native.
-- Meant to run as one transaction on a database without these schemas; the version row is written by the
-- program, as on the embedded file. Creating orafce (the Oracle functions, in schema "oracle") needs
-- a role allowed to create extensions, or the extension created beforehand by the administrator.

CREATE EXTENSION IF NOT EXISTS orafce;

CREATE SCHEMA IF NOT EXISTS kapro;
CREATE SCHEMA IF NOT EXISTS kapro_fis;
CREATE SCHEMA IF NOT EXISTS kapro_mat;
CREATE SCHEMA IF NOT EXISTS kapro_ven;
CREATE SCHEMA IF NOT EXISTS kapro_pec;
CREATE SCHEMA IF NOT EXISTS kapro_pcp;
-- Oracle's conversions under the ERP's national-language settings (routines.sql), ahead of orafce's.
CREATE SCHEMA IF NOT EXISTS kapro_nls;

-- The schema's version: its one row marks the file as this station's database.
CREATE TABLE IF NOT EXISTS kapro.versao_esquema (
    versao numeric(18) NOT NULL
);

-- ---------------------------------------------------------------- KAPRO (system) ----------------
CREATE TABLE IF NOT EXISTS kapro.config_kapro (
    utiliza_rendimento numeric(18)
);

-- Companies the current user may work with.
CREATE TABLE IF NOT EXISTS kapro.empresas_permitidas (
    codigo_empresa numeric(18) PRIMARY KEY
);

-- Operator messages for raw error texts: the first row (lowest prioridade, then id) whose
-- texto_erro occurs in the raw text gives the message (kapro.pkg_erro.mensagem_erro).
CREATE TABLE IF NOT EXISTS kapro.erro_traducao (
    id_erro_traducao numeric(18) PRIMARY KEY,
    texto_erro text NOT NULL,
    mensagem text NOT NULL,
    prioridade numeric(18) NOT NULL DEFAULT 0
);

-- Salted, iterated SHA-256 of the password of each database role (SET ROLE ... IDENTIFIED BY).
CREATE TABLE IF NOT EXISTS kapro.senha_role (
    role text PRIMARY KEY,
    salt text NOT NULL,
    iteracoes numeric(18) NOT NULL,
    hash text NOT NULL
);

-- ---------------------------------------------------------------- KAPRO_FIS (companies, accounting)
CREATE TABLE IF NOT EXISTS kapro_fis.empresa (
    codigo_empresa numeric(18) PRIMARY KEY,
    razao_social text,
    nome_fantasia text,
    sif text,
    logotipo bytea
);

CREATE TABLE IF NOT EXISTS kapro_fis.inconsistencia_contabilizacao (
    codigo_empresa numeric(18),
    data timestamp,
    chave numeric(18),
    especie text,
    documento text,
    descricao_erro text
);
CREATE INDEX IF NOT EXISTS ix_inconsistencia_data
    ON kapro_fis.inconsistencia_contabilizacao (data, especie);

-- Inconsistencies found by the online accounting and not yet handed over: grava_inconsistencia copies
-- them into inconsistencia_contabilizacao, zera_inconsistencia clears them.
CREATE TABLE IF NOT EXISTS kapro_fis.inconsistencia_pendente (
    codigo_empresa numeric(18),
    data timestamp,
    chave numeric(18),
    especie text,
    documento text,
    descricao_erro text
);

-- ---------------------------------------------------------------- KAPRO_MAT (materials, stock) --
CREATE TABLE IF NOT EXISTS kapro_mat.material (
    codigo_material numeric(18) PRIMARY KEY,
    sequencial_produto numeric(18),
    descricao text,
    codigo_almoxarifado numeric(18),
    id_layout_exp numeric(18)
);
CREATE INDEX IF NOT EXISTS ix_material_produto ON kapro_mat.material (sequencial_produto);

CREATE TABLE IF NOT EXISTS kapro_mat.tipo_movimentacao (
    codigo_tipo_movimentacao numeric(18) PRIMARY KEY,
    descricao text,
    codigo_especie text
);

-- ---------------------------------------------------------------- KAPRO_VEN (sales, products, layouts)
CREATE TABLE IF NOT EXISTS kapro_ven.linha (
    id_linha numeric(18) PRIMARY KEY,
    descricao text,
    origem text
);

CREATE TABLE IF NOT EXISTS kapro_ven.embalagem (
    id_embalagem numeric(18) PRIMARY KEY,
    descricao text,
    peso numeric,
    utiliza_embalagem_plastica numeric(18),
    peso_embalagem_plastica numeric,
    quantidade_embalagem numeric
);

CREATE TABLE IF NOT EXISTS kapro_ven.produto (
    sequencial_produto numeric(18) PRIMARY KEY,
    codigo_produto numeric(18) NOT NULL,
    descricao text,
    id_linha numeric(18),
    id_embalagem numeric(18),
    id_grupo_produto numeric(18),
    unidade_medida text,
    permite_peso_padrao numeric(18),
    tipo_peso_padrao text,
    peso_liquido numeric,
    peso_bruto numeric,
    variacao_peso_padrao_minimo numeric,
    variacao_peso_padrao_maximo numeric,
    tipo_classificacao text,
    utiliza_gancheira numeric(18),
    tara_gancheira numeric,
    tara_carretilha numeric,
    tara_producao numeric,
    dias_validade numeric,
    calcula_validade_sobre text,
    quantidade_caixa numeric,
    quantidade_pecas_caixa numeric,
    gtin text -- GTIN-14 of the box (indicator 9: variable measure), printed in its GS1-128 barcode
);
CREATE INDEX IF NOT EXISTS ix_produto_codigo ON kapro_ven.produto (codigo_produto);
CREATE INDEX IF NOT EXISTS ix_produto_grupo ON kapro_ven.produto (id_grupo_produto);

CREATE TABLE IF NOT EXISTS kapro_ven.ordem_venda (
    id_ordem_venda numeric(18) PRIMARY KEY,
    codigo_empresa numeric(18),
    codigo_cliente numeric(18),
    id_destino_abate numeric(18),
    data_emissao timestamp
);

-- Export (label) layouts: a data SQL plus either ZPL texts (novo_layout = 1) or records and fields.
CREATE TABLE IF NOT EXISTS kapro_ven.layout_exp (
    id_layout_exp numeric(18) PRIMARY KEY,
    descricao text,
    prefixo text,
    extensao text,
    tipo text,
    id_idioma numeric(18),
    sql text,
    ativo numeric(18) NOT NULL DEFAULT 1,
    novo_layout numeric(18),
    layout_etiqueta text,
    layout_etiqueta_300dpi text,
    layout_etiqueta_600dpi text,
    data_utilizacao timestamp
);

CREATE TABLE IF NOT EXISTS kapro_ven.layout_exp_registro (
    id_layout_exp_registro numeric(18) PRIMARY KEY,
    id_layout_exp numeric(18) NOT NULL,
    ordem numeric(18),
    fixo numeric(18),
    descricao text
);
CREATE INDEX IF NOT EXISTS ix_layout_exp_registro_layout
    ON kapro_ven.layout_exp_registro (id_layout_exp, ordem);

CREATE TABLE IF NOT EXISTS kapro_ven.layout_exp_campo (
    id_layout_exp_campo numeric(18) PRIMARY KEY,
    id_layout_exp_registro numeric(18) NOT NULL,
    ordem numeric(18),
    tipo text,
    formato text,
    tamanho numeric(18),
    conteudo text,
    nome text,
    elimina_espaco_vazio numeric(18)
);
CREATE INDEX IF NOT EXISTS ix_layout_exp_campo_registro
    ON kapro_ven.layout_exp_campo (id_layout_exp_registro, ordem);

-- ---------------------------------------------------------------- KAPRO_PEC (slaughter, livestock)
CREATE TABLE IF NOT EXISTS kapro_pec.parametros (
    codigo_empresa numeric(18) PRIMARY KEY,
    habilitado_ue numeric(18)
);

-- Slaughter destinations (customer or market of a sales order) with their lot and sampling rules.
CREATE TABLE IF NOT EXISTS kapro_pec.destino_abate (
    id_destino_abate numeric(18) PRIMARY KEY,
    sigla text,
    descricao text,
    mercado_interno numeric(18),
    tipo_destino text,
    modelo_rastreabilidade text,
    utiliza_controle_peca numeric(18),
    data_producao_data_abate numeric(18),
    exige_etiqueta_interna numeric(18),
    lote_abate_etiqueta numeric(18),
    utiliza_separacao_lote numeric(18),
    qtde_maxima_kg_lote numeric,
    formatacao_lote text,
    tempo_parada_lote numeric,
    coleta_primeira_caixa_lote numeric(18),
    coleta_aleatoria_caixa_lote numeric(18),
    qtde_caixa_coleta_lote numeric(18),
    coleta_ultima_caixa_lote numeric(18),
    utiliza_coleta_lote numeric(18),
    controle_lote_por_op numeric(18),
    programado_op numeric(18)
);

CREATE TABLE IF NOT EXISTS kapro_pec.ordem_compra_gado (
    id_ordem_compra_gado numeric(18) PRIMARY KEY,
    codigo_empresa numeric(18),
    data_compra timestamp
);

CREATE TABLE IF NOT EXISTS kapro_pec.lote_abate (
    id_lote_abate numeric(18) PRIMARY KEY,
    codigo_empresa numeric(18),
    id_ordem_compra_gado numeric(18),
    data_abate timestamp
);
CREATE INDEX IF NOT EXISTS ix_lote_abate_data ON kapro_pec.lote_abate (codigo_empresa, data_abate);

CREATE TABLE IF NOT EXISTS kapro_pec.registro_abate (
    id_registro_abate numeric(18) PRIMARY KEY,
    id_lote_abate numeric(18),
    codigo_empresa numeric(18),
    data_abate timestamp,
    quantidade_cabecas numeric
);
CREATE INDEX IF NOT EXISTS ix_registro_abate_lote ON kapro_pec.registro_abate (id_lote_abate);

CREATE TABLE IF NOT EXISTS kapro_pec.carcaca_pesagem (
    id_carcaca_pesagem numeric(18) PRIMARY KEY,
    id_lote_abate numeric(18),
    id_registro_abate numeric(18),
    codigo_empresa numeric(18),
    sequencia numeric(18),
    classificacao text,
    peso numeric,
    data_pesagem timestamp
);
CREATE INDEX IF NOT EXISTS ix_carcaca_pesagem_lote ON kapro_pec.carcaca_pesagem (id_lote_abate);

CREATE TABLE IF NOT EXISTS kapro_pec.pesagem_desossa (
    id_pesagem_desossa numeric(18) PRIMARY KEY,
    id_ordem_producao numeric(18),
    sequencial_produto numeric(18),
    quantidade_cabecas numeric,
    peso numeric,
    data_pesagem timestamp
);
CREATE INDEX IF NOT EXISTS ix_pesagem_desossa_ordem ON kapro_pec.pesagem_desossa (id_ordem_producao);

-- ---------------------------------------------------------------- KAPRO_PCP (production) ---------
-- Company production parameters (one row per company); id_tabela_pcp is the company's default order.
CREATE TABLE IF NOT EXISTS kapro_pcp.parametros (
    codigo_empresa numeric(18) PRIMARY KEY,
    producao numeric(18),
    reprocessamento numeric(18),
    reclassificacao numeric(18),
    miudos numeric(18),
    desossa numeric(18),
    hora_inicio_dia timestamp,
    atualiza_tara_embalagem numeric(18),
    informar_layout_reprocesso numeric(18),
    impressao_automatica_producao numeric(18),
    impressao_automatica_miudos numeric(18),
    impressao_automatica_tendal numeric(18),
    sql_carne_com_osso text,
    utiliza_estocagem_producao numeric(18),
    utiliza_estocagem_miudos numeric(18),
    tipo_mov_industrializado numeric(18),
    tara_carretilha numeric,
    tara_gancheira numeric,
    desmontar_pallet_ler_etq_exp numeric(18),
    imprime_lote_abate_testeira numeric(18),
    utiliza_controle_paradas numeric(18),
    id_motivo_estorno numeric(18),
    id_tabela_pcp numeric(18),
    utiliza_controle_producao numeric(18)
);

CREATE TABLE IF NOT EXISTS kapro_pcp.parametro_numero_etiqueta (
    codigo_empresa numeric(18) PRIMARY KEY,
    formato_numero_caixa text,
    imprime_empresa numeric(18)
);

CREATE TABLE IF NOT EXISTS kapro_pcp.parametro_lote (
    id_parametro_lote numeric(18) PRIMARY KEY,
    codigo_empresa numeric(18),
    numero_lote text,
    operacao_lote text,
    descricao text
);

-- Shifts; an order bound to a shift may only run inside its hours (visualizaOpTurno).
CREATE TABLE IF NOT EXISTS kapro_pcp.turno (
    id_turno numeric(18) PRIMARY KEY,
    descricao text,
    hora_inicio timestamp,
    hora_fim timestamp
);

CREATE TABLE IF NOT EXISTS kapro_pcp.linha_producao (
    id_linha_producao numeric(18) PRIMARY KEY,
    codigo_empresa numeric(18) NOT NULL,
    descricao text,
    ativa numeric(18),
    codigo_almoxarifado_producao numeric(18),
    fornecedor_esteira_automat text,
    utiliza_esteira_automatizada numeric(18),
    id_layout_pre_etq_produto numeric(18),
    id_layout_pre_etq_quantidade numeric(18),
    tipo_processo text,
    codigo_fabrica text,
    desativar_controle_pc_produz numeric(18),
    permite_selecionar_op numeric(18),
    lote_abate_etiqueta_op_destino numeric(18),
    informar_qtde_pecas numeric(18),
    possui_etapas_producao numeric(18),
    localiza_op_said_prod_codbarra numeric(18),
    identifica_produto_produzir numeric(18),
    permite_alt_dt_impres_sd_prd numeric(18),
    id_layout_etq_entrada_desossa numeric(18),
    id_layout_pre_etq_erro numeric(18),
    imprime_etiqueta_erro numeric(18),
    timeout_pesagem numeric(18)
);
CREATE INDEX IF NOT EXISTS ix_linha_producao_empresa ON kapro_pcp.linha_producao (codigo_empresa);

CREATE TABLE IF NOT EXISTS kapro_pcp.usuario_linha_producao (
    usuario text NOT NULL,
    id_linha_producao numeric(18) NOT NULL,
    PRIMARY KEY (usuario, id_linha_producao)
);

CREATE TABLE IF NOT EXISTS kapro_pcp.processo (
    id_processo numeric(18) PRIMARY KEY,
    descricao text
);

CREATE TABLE IF NOT EXISTS kapro_pcp.linha_producao_processo (
    id_linha_producao_processo numeric(18) PRIMARY KEY,
    id_linha_producao numeric(18) NOT NULL,
    id_processo numeric(18) NOT NULL,
    sequencia numeric(18),
    pesagem_entrada text,
    pesagem_saida text,
    agrupar numeric(18),
    imprimir_etiqueta numeric(18),
    codigo_almoxarifado numeric(18)
);
CREATE INDEX IF NOT EXISTS ix_linha_producao_processo_linha
    ON kapro_pcp.linha_producao_processo (id_linha_producao, sequencia);

-- Scale models.
CREATE TABLE IF NOT EXISTS kapro_pcp.balanca (
    id_balanca numeric(18) PRIMARY KEY,
    nome_modelo_balanca text,
    rotina text,
    forma_envio_peso numeric(18),
    posicao_inicio_seq_pesagem numeric(18),
    tamanho_seq_pesagem numeric(18)
);

-- Station peripheral parameters: one row per company and station (estacao = station name, upper case).
CREATE TABLE IF NOT EXISTS kapro_pcp.parametro_balanca (
    id_parametro_balanca numeric(18) PRIMARY KEY,
    codigo_empresa numeric(18) NOT NULL,
    estacao text NOT NULL,
    balanca text,
    -- scale defaults (a scale item's own value wins)
    armazena_buffer numeric(18),
    bits_dados numeric(18),
    bits_parada numeric,
    bits_segundos numeric(18),
    caracter_estab text,
    caracter_zerada text,
    casas_decimais_arredonda_peso numeric(18),
    controle_fluxo text,
    fim_string numeric(18),
    inicio_string numeric(18),
    intervalo_peso numeric(18),
    mascara_string_peso text,
    numero_decimais numeric(18),
    paridade text,
    porta text,
    posicoes_estab numeric(18),
    posicoes_peso numeric(18),
    quantidade_verificacao_peso numeric(18),
    sleep numeric(18),
    tamanho_string numeric(18),
    utiliza_estabilizacao_balanca numeric(18),
    variacao_verificacao_peso numeric,
    utiliza_estabilizacao_balancao numeric(18),
    -- pre-label reader
    porta_leitor text,
    tipo_leitor text,
    string_inicio_leitor text,
    string_fim_leitor text,
    bits_segundos_leitor numeric(18),
    bits_dados_leitor numeric(18),
    bits_parada_leitor numeric,
    paridade_leitor text,
    controle_fluxo_leitor text,
    enviar_feedback_leitor_serial numeric(18),
    -- second reader
    ativa_leitor_2 numeric(18),
    porta_leitor_2 text,
    tipo_leitor_2 text,
    string_inicio_leitor_2 text,
    string_fim_leitor_2 text,
    bits_segundos_leitor_2 numeric(18),
    bits_dados_leitor_2 numeric(18),
    bits_parada_leitor_2 numeric,
    paridade_leitor_2 text,
    controle_fluxo_leitor_2 text,
    env_feedback_leitor_serial_2 numeric(18),
    tamanho_string_leitor_2 numeric(18),
    -- pH reader
    utiliza_leitor_ph numeric(18),
    porta_leitor_ph text,
    tipo_leitor_ph text,
    bits_segundos_leitor_ph numeric(18),
    bits_dados_leitor_ph numeric(18),
    bits_parada_leitor_ph numeric,
    paridade_leitor_ph text,
    controle_fluxo_leitor_ph text,
    string_inicio_leitor_ph text,
    string_fim_leitor_ph text,
    tamanho_medicao_ph numeric(18),
    posicao_inicio_medicao_ph numeric(18),
    numero_decimais_medicao_ph numeric(18),
    tamanho_string_leitor_ph numeric(18),
    -- classification equipment
    equip_clas_utiliza numeric(18),
    equip_clas_confirmacao_auto numeric(18),
    equip_clas_carc_ini_str text,
    equip_clas_carc_fim_str text,
    equip_clas_porta text,
    equip_clas_bits_segundos numeric(18),
    equip_clas_bits_dados numeric(18),
    equip_clas_bits_parada numeric,
    equip_clas_paridade text,
    equip_clas_controle_fluxo text,
    equip_clas_inicio_toucinho numeric(18),
    equip_clas_tamanho_toucinho numeric(18),
    equip_clas_inicio_lombo numeric(18),
    equip_clas_tamanho_lombo numeric(18),
    equip_clas_inicio_pcm numeric(18),
    equip_clas_tamanho_pcm numeric(18),
    -- station flags and printers
    usa_spool_impressao_etiqueta numeric(18),
    terminal_sem_porta_serial numeric(18),
    utiliza_rfid numeric(18),
    trocar_prod_balanca_zerada numeric(18),
    porta_impressora_1 text,
    porta_impressora_2 text,
    terminal_dif numeric(18),
    resolucao_impressora_zebra text,
    -- PLC tags (conveyor lines)
    plc_comunicacao text,
    plc_tag_server text,
    plc_tag_identificador text,
    plc_tag_read_item1 text,
    plc_tag_write_item1 text,
    UNIQUE (codigo_empresa, estacao)
);
CREATE INDEX IF NOT EXISTS ix_parametro_balanca_estacao ON kapro_pcp.parametro_balanca (estacao);

-- Scales of a station; padrao = 1 (or NULL) marks the default item.
CREATE TABLE IF NOT EXISTS kapro_pcp.parametro_balanca_item (
    id_parametro_balanca_item numeric(18) PRIMARY KEY,
    id_parametro_balanca numeric(18) NOT NULL,
    id_balanca numeric(18),
    descricao_balanca text,
    padrao numeric(18),
    comunicacao text,
    ip text,
    ip_porta numeric(18),
    detectar_porta_serial numeric(18),
    comando_leitura_balanca numeric(18),
    protocolo_captura_peso numeric(18),
    tamanho_buffer numeric(18),
    forma_envio_peso numeric(18),
    posicao_inicio_seq_pesagem numeric(18),
    tamanho_seq_pesagem numeric(18),
    armazena_buffer numeric(18),
    bits_dados numeric(18),
    bits_parada numeric,
    bits_segundos numeric(18),
    caracter_estab text,
    caracter_zerada text,
    casas_decimais_arredonda_peso numeric(18),
    controle_fluxo text,
    fim_string numeric(18),
    inicio_string numeric(18),
    intervalo_peso numeric(18),
    mascara_string_peso text,
    numero_decimais numeric(18),
    paridade text,
    porta text,
    posicoes_estab numeric(18),
    posicoes_peso numeric(18),
    quantidade_verificacao_peso numeric(18),
    sleep numeric(18),
    tamanho_string numeric(18),
    utiliza_estabilizacao_balanca numeric(18),
    variacao_verificacao_peso numeric
);
CREATE INDEX IF NOT EXISTS ix_parametro_balanca_item_estacao
    ON kapro_pcp.parametro_balanca_item (id_parametro_balanca);

-- Production orders (OP) and their items.
CREATE TABLE IF NOT EXISTS kapro_pcp.tabela_pcp (
    id_tabela_pcp numeric(18) PRIMARY KEY,
    codigo_empresa numeric(18),
    descricao text,
    operacao text,
    situacao text,
    id_linha_producao numeric(18),
    data_programacao timestamp,
    prioridade numeric(18),
    id_ordem_venda numeric(18),
    id_familia numeric(18),
    id_turno numeric(18),
    data_fechamento timestamp,
    data_encerramento timestamp
);
CREATE INDEX IF NOT EXISTS ix_tabela_pcp_linha
    ON kapro_pcp.tabela_pcp (id_linha_producao, situacao, data_programacao);

CREATE TABLE IF NOT EXISTS kapro_pcp.item_tabela_pcp (
    id_item_tabela_pcp numeric(18) PRIMARY KEY,
    id_tabela_pcp numeric(18) NOT NULL,
    sequencial_produto numeric(18) NOT NULL,
    situacao text,
    prioridade_producao numeric(18),
    id_processo numeric(18),
    origem text,
    id_ordem_venda numeric(18),
    id_parametro_lote numeric(18),
    id_idioma numeric(18),
    data_producao timestamp,
    data_etiqueta timestamp,
    data_abate timestamp,
    qtd_minima_pecas numeric,
    qtd_maxima_pecas numeric,
    dias_validade numeric,
    dias_congelamento numeric,
    tipo_unidade_medida text,
    limite_minimo_peso numeric,
    limite_maximo_peso numeric,
    quantidade_produzir numeric,
    percentual_tolerancia numeric,
    quantidade_produzida numeric,
    tara_ordem_producao numeric,
    tara_embalagem numeric,
    fator_rastreabilidade_desossa numeric,
    sexo text,
    id_layout_exp numeric(18),
    id_layout_exp_reprocesso numeric(18),
    imprime_etiqueta_pallet numeric(18),
    id_layout_etiqueta_pallet numeric(18),
    quantidade_produzida_pallet numeric,
    unidade_produzida_pallet text,
    enderecar_automaticamente numeric(18),
    id_endereco_almoxarifado numeric(18),
    pallet_distinto numeric(18)
);
CREATE INDEX IF NOT EXISTS ix_item_tabela_pcp_ordem
    ON kapro_pcp.item_tabela_pcp (id_tabela_pcp, sequencial_produto);
CREATE INDEX IF NOT EXISTS ix_item_tabela_pcp_produto ON kapro_pcp.item_tabela_pcp (sequencial_produto);

-- Working-hours history of an order: situacao 'A' (running) or 'S' (stopped); data_fim NULL while open.
CREATE TABLE IF NOT EXISTS kapro_pcp.historico_horas_tabela_pcp (
    id_historico_horas_tabela_pcp numeric(18) PRIMARY KEY,
    id_tabela_pcp numeric(18) NOT NULL,
    situacao text,
    data_inicio timestamp,
    data_fim timestamp
);
CREATE INDEX IF NOT EXISTS ix_historico_horas_ordem
    ON kapro_pcp.historico_horas_tabela_pcp (id_tabela_pcp);

-- Deboning production orders (raw material intake of an OP).
CREATE TABLE IF NOT EXISTS kapro_pcp.ordem_producao (
    id_ordem_producao numeric(18) PRIMARY KEY,
    id_tabela_pcp numeric(18),
    id_linha_producao numeric(18),
    data_producao timestamp
);
CREATE INDEX IF NOT EXISTS ix_ordem_producao_ordem ON kapro_pcp.ordem_producao (id_tabela_pcp);

-- Raw materials (products) of a product group.
CREATE TABLE IF NOT EXISTS kapro_pcp.grupo_materia_prima (
    id_grupo_produto numeric(18) NOT NULL,
    sequencial_produto numeric(18) NOT NULL,
    PRIMARY KEY (id_grupo_produto, sequencial_produto)
);

-- Composition: the product groups a product is composed of (id_grupo_composicao), or the products
-- listed under a group (id_grupo_produto with sequencial_produto).
CREATE TABLE IF NOT EXISTS kapro_pcp.familia_composicao_produto (
    id_familia_composicao_produto numeric(18) PRIMARY KEY,
    sequencial_produto numeric(18),
    id_grupo_produto numeric(18),
    id_grupo_composicao numeric(18)
);
CREATE INDEX IF NOT EXISTS ix_familia_composicao_produto
    ON kapro_pcp.familia_composicao_produto (sequencial_produto);
CREATE INDEX IF NOT EXISTS ix_familia_composicao_grupo
    ON kapro_pcp.familia_composicao_produto (id_grupo_produto);

-- Separation lots: situacao 'A' open, 'F' closed.
CREATE TABLE IF NOT EXISTS kapro_pcp.lote_separacao (
    id_lote_separacao numeric(18) PRIMARY KEY,
    codigo_empresa numeric(18),
    data_lote timestamp,
    sequencial_produto numeric(18),
    sequencia_lote numeric(18),
    peso_limite_lote numeric,
    peso_produzido numeric,
    total_amostras numeric(18),
    situacao text
);
-- A product's newest lot of a day and the day's highest lot sequence are the first entry of a range,
-- whatever the day's lots.
CREATE INDEX IF NOT EXISTS ix_lote_separacao_dia_produto
    ON kapro_pcp.lote_separacao (data_lote, sequencial_produto, id_lote_separacao);
CREATE INDEX IF NOT EXISTS ix_lote_separacao_dia_sequencia
    ON kapro_pcp.lote_separacao (data_lote, sequencia_lote);

-- Pre-labels printed by the packing step; the reading links each to its box.
CREATE TABLE IF NOT EXISTS kapro_pcp.pre_etiqueta (
    id_pre_etiqueta numeric(18) PRIMARY KEY,
    id_linha_producao numeric(18),
    sequencial_produto numeric(18),
    id_tabela_pcp numeric(18),
    id_item_tabela_pcp numeric(18),
    peso_liquido numeric,
    tara numeric,
    pecas numeric,
    amostra text,
    amostra_automatica numeric(18),
    data_coleta_amostra timestamp,
    user_separacao_amostra text,
    data_separacao_amostra timestamp,
    id_lote_separacao numeric(18),
    sequencia_etiqueta numeric(18),
    ultima_etiqueta_lote numeric(18),
    data_criacao timestamp
);
CREATE INDEX IF NOT EXISTS ix_pre_etiqueta_lote ON kapro_pcp.pre_etiqueta (id_lote_separacao);
CREATE INDEX IF NOT EXISTS ix_pre_etiqueta_produto
    ON kapro_pcp.pre_etiqueta (sequencial_produto, data_criacao);
CREATE INDEX IF NOT EXISTS ix_pre_etiqueta_ordem
    ON kapro_pcp.pre_etiqueta (id_tabela_pcp, sequencial_produto);
CREATE INDEX IF NOT EXISTS ix_pre_etiqueta_dia
    ON kapro_pcp.pre_etiqueta (oracle.trunc(data_criacao), sequencial_produto);
-- The day's pre-labels that went to a separation lot: the export order's lots of the day read this
-- range, not every pre-label of the day.
CREATE INDEX IF NOT EXISTS ix_pre_etiqueta_dia_separada
    ON kapro_pcp.pre_etiqueta (oracle.trunc(data_criacao), id_tabela_pcp, sequencial_produto)
 WHERE id_lote_separacao IS NOT NULL;

-- Lot entries: one row per produced box (stock movement).
CREATE TABLE IF NOT EXISTS kapro_pcp.lote_entrada (
    id_lote_entrada numeric(18) PRIMARY KEY,
    numero_caixa text,
    data_producao timestamp,
    sequencial_produto numeric(18),
    peso numeric,
    tipo_movimento numeric(18),
    especie_movimento text,
    data_validade timestamp,
    quantidade numeric,
    tipo_embalagem text,
    tara_total numeric,
    estorno numeric(18),
    segunda_via numeric(18),
    reprocessamento numeric(18),
    reimpressao numeric(18),
    producao numeric(18),
    liberado numeric(18),
    codigo_almoxarifado numeric(18),
    tara_embalagem numeric,
    tara_caixa numeric,
    data_etiqueta timestamp,
    usuario_criacao text,
    id_idioma numeric(18),
    data_impressa timestamp,
    sexo text,
    origem text,
    nome_terminal text,
    id_tabela_pcp numeric(18),
    id_item_tabela_pcp numeric(18),
    id_parametro_lote numeric(18),
    id_linha_producao numeric(18),
    codigo_sif text,
    utiliza_processo_producao numeric(18),
    peso_recipiente numeric,
    qtde_vara numeric,
    tara_total_vara numeric,
    id_ordem_venda numeric(18),
    data_abate timestamp,
    peso_padrao_real numeric,
    id_processo numeric(18)
);
CREATE INDEX IF NOT EXISTS ix_lote_entrada_item ON kapro_pcp.lote_entrada (id_item_tabela_pcp, producao);
CREATE INDEX IF NOT EXISTS ix_lote_entrada_ordem
    ON kapro_pcp.lote_entrada (id_tabela_pcp, sequencial_produto);
CREATE INDEX IF NOT EXISTS ix_lote_entrada_caixa ON kapro_pcp.lote_entrada (numero_caixa);

-- Production log of the automated lines: one row per box recorded or reading failed.
CREATE TABLE IF NOT EXISTS kapro_pcp.producao_automatica (
    id_producao_automatica numeric(18) PRIMARY KEY,
    id_linha_producao numeric(18),
    id_pre_etiqueta numeric(18),
    id_lote_entrada numeric(18),
    id_tabela_pcp numeric(18),
    data_producao timestamp,
    string_plc text,
    mensagem_erro text,
    origem_automatica numeric(18) NOT NULL DEFAULT 1,
    data_criacao timestamp,
    usuario_criacao text,
    situacao_etiqueta text,
    motivo_etiqueta text
);
-- situacao_etiqueta is the outcome of the label request of a box: P requested and not yet done
-- (written with the box), E sent (written just before the label leaves), I printed, F failed: never
-- sent (motivo_etiqueta says why), V to be checked: sent and not confirmed; null where no label was
-- asked for.
-- By pre-label; with the creation date so that the screen's day of rows without a pre-label
-- (id_pre_etiqueta is null) is a range of this index, not every such row of the table.
CREATE INDEX IF NOT EXISTS ix_producao_automatica_pre_criacao
    ON kapro_pcp.producao_automatica (id_pre_etiqueta, data_criacao);
CREATE INDEX IF NOT EXISTS ix_producao_automatica_criacao
    ON kapro_pcp.producao_automatica (data_criacao);
CREATE INDEX IF NOT EXISTS ix_producao_automatica_linha
    ON kapro_pcp.producao_automatica (id_linha_producao, data_criacao);
-- The screen lists one day: trunc(data_criacao) = :data_criacao.
CREATE INDEX IF NOT EXISTS ix_producao_automatica_dia
    ON kapro_pcp.producao_automatica (oracle.trunc(data_criacao), id_linha_producao);
-- At most one success row per pre-label: two stations that read the same pre-label at once cannot
-- both record a box for it (the reading takes the loser's failure as "ERROR_0005").
CREATE UNIQUE INDEX IF NOT EXISTS ux_producao_automatica_sucesso
    ON kapro_pcp.producao_automatica (id_pre_etiqueta) WHERE mensagem_erro = 'Gerado Lote Entrada';

-- ---------------------------------------------------------------- sequences ----------------------
CREATE SEQUENCE IF NOT EXISTS kapro_pcp.sq_producao_automatica;
CREATE SEQUENCE IF NOT EXISTS kapro_pcp.sq_lote_entrada;
CREATE SEQUENCE IF NOT EXISTS kapro_pcp.sq_numero_caixa;
CREATE SEQUENCE IF NOT EXISTS kapro_pcp.sq_lote_separacao;
