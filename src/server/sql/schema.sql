-- Schema of the ERP objects the production module reads and writes, on one SQLite file.
-- Oracle's schema.table becomes the table "schema.table" (lower case) in the main database.
-- Types: ids INTEGER; weights, quantities and measures REAL; date-times DATE (days since 30 Dec 1899
-- as REAL values, reported by the database layer as date-times).
-- Every statement leaves existing objects alone. The script creates a new database; a change that a
-- file already in use needs raises the schema's version and adds its upgrade step (Schema.cpp).

-- The schema's version: its one row marks the file as this station's database.
CREATE TABLE IF NOT EXISTS "kapro.versao_esquema" (
    versao INTEGER NOT NULL
);

-- ---------------------------------------------------------------- KAPRO (system) ----------------
CREATE TABLE IF NOT EXISTS "kapro.config_kapro" (
    utiliza_rendimento INTEGER
);

-- Companies the current user may work with.
CREATE TABLE IF NOT EXISTS "kapro.empresas_permitidas" (
    codigo_empresa INTEGER PRIMARY KEY
);

-- Operator messages for raw error texts: the first row (lowest prioridade, then id) whose
-- texto_erro occurs in the raw text gives the message (kapro.pkg_erro.mensagem_erro).
CREATE TABLE IF NOT EXISTS "kapro.erro_traducao" (
    id_erro_traducao INTEGER PRIMARY KEY,
    texto_erro TEXT NOT NULL,
    mensagem TEXT NOT NULL,
    prioridade INTEGER NOT NULL DEFAULT 0
);

-- Salted, iterated SHA-256 of the password of each database role (SET ROLE ... IDENTIFIED BY).
CREATE TABLE IF NOT EXISTS "kapro.senha_role" (
    role TEXT PRIMARY KEY,
    salt TEXT NOT NULL,
    iteracoes INTEGER NOT NULL,
    hash TEXT NOT NULL
);

-- ---------------------------------------------------------------- KAPRO_FIS (companies, accounting)
CREATE TABLE IF NOT EXISTS "kapro_fis.empresa" (
    codigo_empresa INTEGER PRIMARY KEY,
    razao_social TEXT,
    nome_fantasia TEXT,
    sif TEXT,
    logotipo BLOB
);

CREATE TABLE IF NOT EXISTS "kapro_fis.inconsistencia_contabilizacao" (
    codigo_empresa INTEGER,
    data DATE,
    chave INTEGER,
    especie TEXT,
    documento TEXT,
    descricao_erro TEXT
);
CREATE INDEX IF NOT EXISTS "kapro_fis.ix_inconsistencia_data"
    ON "kapro_fis.inconsistencia_contabilizacao" (data, especie);

-- Inconsistencies found by the online accounting and not yet handed over: grava_inconsistencia copies
-- them into inconsistencia_contabilizacao, zera_inconsistencia clears them.
CREATE TABLE IF NOT EXISTS "kapro_fis.inconsistencia_pendente" (
    codigo_empresa INTEGER,
    data DATE,
    chave INTEGER,
    especie TEXT,
    documento TEXT,
    descricao_erro TEXT
);

-- ---------------------------------------------------------------- KAPRO_MAT (materials, stock) --
CREATE TABLE IF NOT EXISTS "kapro_mat.material" (
    codigo_material INTEGER PRIMARY KEY,
    sequencial_produto INTEGER,
    descricao TEXT,
    codigo_almoxarifado INTEGER,
    id_layout_exp INTEGER
);
CREATE INDEX IF NOT EXISTS "kapro_mat.ix_material_produto" ON "kapro_mat.material" (sequencial_produto);

CREATE TABLE IF NOT EXISTS "kapro_mat.tipo_movimentacao" (
    codigo_tipo_movimentacao INTEGER PRIMARY KEY,
    descricao TEXT,
    codigo_especie TEXT
);

-- ---------------------------------------------------------------- KAPRO_VEN (sales, products, layouts)
CREATE TABLE IF NOT EXISTS "kapro_ven.linha" (
    id_linha INTEGER PRIMARY KEY,
    descricao TEXT,
    origem TEXT
);

CREATE TABLE IF NOT EXISTS "kapro_ven.embalagem" (
    id_embalagem INTEGER PRIMARY KEY,
    descricao TEXT,
    peso REAL,
    utiliza_embalagem_plastica INTEGER,
    peso_embalagem_plastica REAL,
    quantidade_embalagem REAL
);

CREATE TABLE IF NOT EXISTS "kapro_ven.produto" (
    sequencial_produto INTEGER PRIMARY KEY,
    codigo_produto INTEGER NOT NULL,
    descricao TEXT,
    id_linha INTEGER,
    id_embalagem INTEGER,
    id_grupo_produto INTEGER,
    unidade_medida TEXT,
    permite_peso_padrao INTEGER,
    tipo_peso_padrao TEXT,
    peso_liquido REAL,
    peso_bruto REAL,
    variacao_peso_padrao_minimo REAL,
    variacao_peso_padrao_maximo REAL,
    tipo_classificacao TEXT,
    utiliza_gancheira INTEGER,
    tara_gancheira REAL,
    tara_carretilha REAL,
    tara_producao REAL,
    dias_validade REAL,
    calcula_validade_sobre TEXT,
    quantidade_caixa REAL,
    quantidade_pecas_caixa REAL,
    gtin TEXT -- GTIN-14 of the box (indicator 9: variable measure), printed in its GS1-128 barcode
);
CREATE INDEX IF NOT EXISTS "kapro_ven.ix_produto_codigo" ON "kapro_ven.produto" (codigo_produto);
CREATE INDEX IF NOT EXISTS "kapro_ven.ix_produto_grupo" ON "kapro_ven.produto" (id_grupo_produto);

CREATE TABLE IF NOT EXISTS "kapro_ven.ordem_venda" (
    id_ordem_venda INTEGER PRIMARY KEY,
    codigo_empresa INTEGER,
    codigo_cliente INTEGER,
    id_destino_abate INTEGER,
    data_emissao DATE
);

-- Export (label) layouts: a data SQL plus either ZPL texts (novo_layout = 1) or records and fields.
CREATE TABLE IF NOT EXISTS "kapro_ven.layout_exp" (
    id_layout_exp INTEGER PRIMARY KEY,
    descricao TEXT,
    prefixo TEXT,
    extensao TEXT,
    tipo TEXT,
    id_idioma INTEGER,
    sql TEXT,
    ativo INTEGER NOT NULL DEFAULT 1,
    novo_layout INTEGER,
    layout_etiqueta TEXT,
    layout_etiqueta_300dpi TEXT,
    layout_etiqueta_600dpi TEXT,
    data_utilizacao DATE
);

CREATE TABLE IF NOT EXISTS "kapro_ven.layout_exp_registro" (
    id_layout_exp_registro INTEGER PRIMARY KEY,
    id_layout_exp INTEGER NOT NULL,
    ordem INTEGER,
    fixo INTEGER,
    descricao TEXT
);
CREATE INDEX IF NOT EXISTS "kapro_ven.ix_layout_exp_registro_layout"
    ON "kapro_ven.layout_exp_registro" (id_layout_exp, ordem);

CREATE TABLE IF NOT EXISTS "kapro_ven.layout_exp_campo" (
    id_layout_exp_campo INTEGER PRIMARY KEY,
    id_layout_exp_registro INTEGER NOT NULL,
    ordem INTEGER,
    tipo TEXT,
    formato TEXT,
    tamanho INTEGER,
    conteudo TEXT,
    nome TEXT,
    elimina_espaco_vazio INTEGER
);
CREATE INDEX IF NOT EXISTS "kapro_ven.ix_layout_exp_campo_registro"
    ON "kapro_ven.layout_exp_campo" (id_layout_exp_registro, ordem);

-- ---------------------------------------------------------------- KAPRO_PEC (slaughter, livestock)
CREATE TABLE IF NOT EXISTS "kapro_pec.parametros" (
    codigo_empresa INTEGER PRIMARY KEY,
    habilitado_ue INTEGER
);

-- Slaughter destinations (customer or market of a sales order) with their lot and sampling rules.
CREATE TABLE IF NOT EXISTS "kapro_pec.destino_abate" (
    id_destino_abate INTEGER PRIMARY KEY,
    sigla TEXT,
    descricao TEXT,
    mercado_interno INTEGER,
    tipo_destino TEXT,
    modelo_rastreabilidade TEXT,
    utiliza_controle_peca INTEGER,
    data_producao_data_abate INTEGER,
    exige_etiqueta_interna INTEGER,
    lote_abate_etiqueta INTEGER,
    utiliza_separacao_lote INTEGER,
    qtde_maxima_kg_lote REAL,
    formatacao_lote TEXT,
    tempo_parada_lote REAL,
    coleta_primeira_caixa_lote INTEGER,
    coleta_aleatoria_caixa_lote INTEGER,
    qtde_caixa_coleta_lote INTEGER,
    coleta_ultima_caixa_lote INTEGER,
    utiliza_coleta_lote INTEGER,
    controle_lote_por_op INTEGER,
    programado_op INTEGER
);

CREATE TABLE IF NOT EXISTS "kapro_pec.ordem_compra_gado" (
    id_ordem_compra_gado INTEGER PRIMARY KEY,
    codigo_empresa INTEGER,
    data_compra DATE
);

CREATE TABLE IF NOT EXISTS "kapro_pec.lote_abate" (
    id_lote_abate INTEGER PRIMARY KEY,
    codigo_empresa INTEGER,
    id_ordem_compra_gado INTEGER,
    data_abate DATE
);
CREATE INDEX IF NOT EXISTS "kapro_pec.ix_lote_abate_data" ON "kapro_pec.lote_abate" (codigo_empresa, data_abate);

CREATE TABLE IF NOT EXISTS "kapro_pec.registro_abate" (
    id_registro_abate INTEGER PRIMARY KEY,
    id_lote_abate INTEGER,
    codigo_empresa INTEGER,
    data_abate DATE,
    quantidade_cabecas REAL
);
CREATE INDEX IF NOT EXISTS "kapro_pec.ix_registro_abate_lote" ON "kapro_pec.registro_abate" (id_lote_abate);

CREATE TABLE IF NOT EXISTS "kapro_pec.carcaca_pesagem" (
    id_carcaca_pesagem INTEGER PRIMARY KEY,
    id_lote_abate INTEGER,
    id_registro_abate INTEGER,
    codigo_empresa INTEGER,
    sequencia INTEGER,
    classificacao TEXT,
    peso REAL,
    data_pesagem DATE
);
CREATE INDEX IF NOT EXISTS "kapro_pec.ix_carcaca_pesagem_lote" ON "kapro_pec.carcaca_pesagem" (id_lote_abate);

CREATE TABLE IF NOT EXISTS "kapro_pec.pesagem_desossa" (
    id_pesagem_desossa INTEGER PRIMARY KEY,
    id_ordem_producao INTEGER,
    sequencial_produto INTEGER,
    quantidade_cabecas REAL,
    peso REAL,
    data_pesagem DATE
);
CREATE INDEX IF NOT EXISTS "kapro_pec.ix_pesagem_desossa_ordem" ON "kapro_pec.pesagem_desossa" (id_ordem_producao);

-- ---------------------------------------------------------------- KAPRO_PCP (production) ---------
-- Company production parameters (one row per company); id_tabela_pcp is the company's default order.
CREATE TABLE IF NOT EXISTS "kapro_pcp.parametros" (
    codigo_empresa INTEGER PRIMARY KEY,
    producao INTEGER,
    reprocessamento INTEGER,
    reclassificacao INTEGER,
    miudos INTEGER,
    desossa INTEGER,
    hora_inicio_dia DATE,
    atualiza_tara_embalagem INTEGER,
    informar_layout_reprocesso INTEGER,
    impressao_automatica_producao INTEGER,
    impressao_automatica_miudos INTEGER,
    impressao_automatica_tendal INTEGER,
    sql_carne_com_osso TEXT,
    utiliza_estocagem_producao INTEGER,
    utiliza_estocagem_miudos INTEGER,
    tipo_mov_industrializado INTEGER,
    tara_carretilha REAL,
    tara_gancheira REAL,
    desmontar_pallet_ler_etq_exp INTEGER,
    imprime_lote_abate_testeira INTEGER,
    utiliza_controle_paradas INTEGER,
    id_motivo_estorno INTEGER,
    id_tabela_pcp INTEGER,
    utiliza_controle_producao INTEGER
);

CREATE TABLE IF NOT EXISTS "kapro_pcp.parametro_numero_etiqueta" (
    codigo_empresa INTEGER PRIMARY KEY,
    formato_numero_caixa TEXT,
    imprime_empresa INTEGER
);

CREATE TABLE IF NOT EXISTS "kapro_pcp.parametro_lote" (
    id_parametro_lote INTEGER PRIMARY KEY,
    codigo_empresa INTEGER,
    numero_lote TEXT,
    operacao_lote TEXT,
    descricao TEXT
);

-- Shifts; an order bound to a shift may only run inside its hours (visualizaOpTurno).
CREATE TABLE IF NOT EXISTS "kapro_pcp.turno" (
    id_turno INTEGER PRIMARY KEY,
    descricao TEXT,
    hora_inicio DATE,
    hora_fim DATE
);

CREATE TABLE IF NOT EXISTS "kapro_pcp.linha_producao" (
    id_linha_producao INTEGER PRIMARY KEY,
    codigo_empresa INTEGER NOT NULL,
    descricao TEXT,
    ativa INTEGER,
    codigo_almoxarifado_producao INTEGER,
    fornecedor_esteira_automat TEXT,
    utiliza_esteira_automatizada INTEGER,
    id_layout_pre_etq_produto INTEGER,
    id_layout_pre_etq_quantidade INTEGER,
    tipo_processo TEXT,
    codigo_fabrica TEXT,
    desativar_controle_pc_produz INTEGER,
    permite_selecionar_op INTEGER,
    lote_abate_etiqueta_op_destino INTEGER,
    informar_qtde_pecas INTEGER,
    possui_etapas_producao INTEGER,
    localiza_op_said_prod_codbarra INTEGER,
    identifica_produto_produzir INTEGER,
    permite_alt_dt_impres_sd_prd INTEGER,
    id_layout_etq_entrada_desossa INTEGER,
    id_layout_pre_etq_erro INTEGER,
    imprime_etiqueta_erro INTEGER,
    timeout_pesagem INTEGER
);
CREATE INDEX IF NOT EXISTS "kapro_pcp.ix_linha_producao_empresa" ON "kapro_pcp.linha_producao" (codigo_empresa);

CREATE TABLE IF NOT EXISTS "kapro_pcp.usuario_linha_producao" (
    usuario TEXT NOT NULL,
    id_linha_producao INTEGER NOT NULL,
    PRIMARY KEY (usuario, id_linha_producao)
);

CREATE TABLE IF NOT EXISTS "kapro_pcp.processo" (
    id_processo INTEGER PRIMARY KEY,
    descricao TEXT
);

CREATE TABLE IF NOT EXISTS "kapro_pcp.linha_producao_processo" (
    id_linha_producao_processo INTEGER PRIMARY KEY,
    id_linha_producao INTEGER NOT NULL,
    id_processo INTEGER NOT NULL,
    sequencia INTEGER,
    pesagem_entrada TEXT,
    pesagem_saida TEXT,
    agrupar INTEGER,
    imprimir_etiqueta INTEGER,
    codigo_almoxarifado INTEGER
);
CREATE INDEX IF NOT EXISTS "kapro_pcp.ix_linha_producao_processo_linha"
    ON "kapro_pcp.linha_producao_processo" (id_linha_producao, sequencia);

-- Scale models.
CREATE TABLE IF NOT EXISTS "kapro_pcp.balanca" (
    id_balanca INTEGER PRIMARY KEY,
    nome_modelo_balanca TEXT,
    rotina TEXT,
    forma_envio_peso INTEGER,
    posicao_inicio_seq_pesagem INTEGER,
    tamanho_seq_pesagem INTEGER
);

-- Station peripheral parameters: one row per company and station (estacao = station name, upper case).
CREATE TABLE IF NOT EXISTS "kapro_pcp.parametro_balanca" (
    id_parametro_balanca INTEGER PRIMARY KEY,
    codigo_empresa INTEGER NOT NULL,
    estacao TEXT NOT NULL,
    balanca TEXT,
    -- scale defaults (a scale item's own value wins)
    armazena_buffer INTEGER,
    bits_dados INTEGER,
    bits_parada REAL,
    bits_segundos INTEGER,
    caracter_estab TEXT,
    caracter_zerada TEXT,
    casas_decimais_arredonda_peso INTEGER,
    controle_fluxo TEXT,
    fim_string INTEGER,
    inicio_string INTEGER,
    intervalo_peso INTEGER,
    mascara_string_peso TEXT,
    numero_decimais INTEGER,
    paridade TEXT,
    porta TEXT,
    posicoes_estab INTEGER,
    posicoes_peso INTEGER,
    quantidade_verificacao_peso INTEGER,
    sleep INTEGER,
    tamanho_string INTEGER,
    utiliza_estabilizacao_balanca INTEGER,
    variacao_verificacao_peso REAL,
    utiliza_estabilizacao_balancao INTEGER,
    -- pre-label reader
    porta_leitor TEXT,
    tipo_leitor TEXT,
    string_inicio_leitor TEXT,
    string_fim_leitor TEXT,
    bits_segundos_leitor INTEGER,
    bits_dados_leitor INTEGER,
    bits_parada_leitor REAL,
    paridade_leitor TEXT,
    controle_fluxo_leitor TEXT,
    enviar_feedback_leitor_serial INTEGER,
    -- second reader
    ativa_leitor_2 INTEGER,
    porta_leitor_2 TEXT,
    tipo_leitor_2 TEXT,
    string_inicio_leitor_2 TEXT,
    string_fim_leitor_2 TEXT,
    bits_segundos_leitor_2 INTEGER,
    bits_dados_leitor_2 INTEGER,
    bits_parada_leitor_2 REAL,
    paridade_leitor_2 TEXT,
    controle_fluxo_leitor_2 TEXT,
    env_feedback_leitor_serial_2 INTEGER,
    tamanho_string_leitor_2 INTEGER,
    -- pH reader
    utiliza_leitor_ph INTEGER,
    porta_leitor_ph TEXT,
    tipo_leitor_ph TEXT,
    bits_segundos_leitor_ph INTEGER,
    bits_dados_leitor_ph INTEGER,
    bits_parada_leitor_ph REAL,
    paridade_leitor_ph TEXT,
    controle_fluxo_leitor_ph TEXT,
    string_inicio_leitor_ph TEXT,
    string_fim_leitor_ph TEXT,
    tamanho_medicao_ph INTEGER,
    posicao_inicio_medicao_ph INTEGER,
    numero_decimais_medicao_ph INTEGER,
    tamanho_string_leitor_ph INTEGER,
    -- classification equipment
    equip_clas_utiliza INTEGER,
    equip_clas_confirmacao_auto INTEGER,
    equip_clas_carc_ini_str TEXT,
    equip_clas_carc_fim_str TEXT,
    equip_clas_porta TEXT,
    equip_clas_bits_segundos INTEGER,
    equip_clas_bits_dados INTEGER,
    equip_clas_bits_parada REAL,
    equip_clas_paridade TEXT,
    equip_clas_controle_fluxo TEXT,
    equip_clas_inicio_toucinho INTEGER,
    equip_clas_tamanho_toucinho INTEGER,
    equip_clas_inicio_lombo INTEGER,
    equip_clas_tamanho_lombo INTEGER,
    equip_clas_inicio_pcm INTEGER,
    equip_clas_tamanho_pcm INTEGER,
    -- station flags and printers
    usa_spool_impressao_etiqueta INTEGER,
    terminal_sem_porta_serial INTEGER,
    utiliza_rfid INTEGER,
    trocar_prod_balanca_zerada INTEGER,
    porta_impressora_1 TEXT,
    porta_impressora_2 TEXT,
    terminal_dif INTEGER,
    resolucao_impressora_zebra TEXT,
    -- PLC tags (conveyor lines)
    plc_comunicacao TEXT,
    plc_tag_server TEXT,
    plc_tag_identificador TEXT,
    plc_tag_read_item1 TEXT,
    plc_tag_write_item1 TEXT,
    UNIQUE (codigo_empresa, estacao)
);
CREATE INDEX IF NOT EXISTS "kapro_pcp.ix_parametro_balanca_estacao" ON "kapro_pcp.parametro_balanca" (estacao);

-- Scales of a station; padrao = 1 (or NULL) marks the default item.
CREATE TABLE IF NOT EXISTS "kapro_pcp.parametro_balanca_item" (
    id_parametro_balanca_item INTEGER PRIMARY KEY,
    id_parametro_balanca INTEGER NOT NULL,
    id_balanca INTEGER,
    descricao_balanca TEXT,
    padrao INTEGER,
    comunicacao TEXT,
    ip TEXT,
    ip_porta INTEGER,
    detectar_porta_serial INTEGER,
    comando_leitura_balanca INTEGER,
    protocolo_captura_peso INTEGER,
    tamanho_buffer INTEGER,
    forma_envio_peso INTEGER,
    posicao_inicio_seq_pesagem INTEGER,
    tamanho_seq_pesagem INTEGER,
    armazena_buffer INTEGER,
    bits_dados INTEGER,
    bits_parada REAL,
    bits_segundos INTEGER,
    caracter_estab TEXT,
    caracter_zerada TEXT,
    casas_decimais_arredonda_peso INTEGER,
    controle_fluxo TEXT,
    fim_string INTEGER,
    inicio_string INTEGER,
    intervalo_peso INTEGER,
    mascara_string_peso TEXT,
    numero_decimais INTEGER,
    paridade TEXT,
    porta TEXT,
    posicoes_estab INTEGER,
    posicoes_peso INTEGER,
    quantidade_verificacao_peso INTEGER,
    sleep INTEGER,
    tamanho_string INTEGER,
    utiliza_estabilizacao_balanca INTEGER,
    variacao_verificacao_peso REAL
);
CREATE INDEX IF NOT EXISTS "kapro_pcp.ix_parametro_balanca_item_estacao"
    ON "kapro_pcp.parametro_balanca_item" (id_parametro_balanca);

-- Production orders (OP) and their items.
CREATE TABLE IF NOT EXISTS "kapro_pcp.tabela_pcp" (
    id_tabela_pcp INTEGER PRIMARY KEY,
    codigo_empresa INTEGER,
    descricao TEXT,
    operacao TEXT,
    situacao TEXT,
    id_linha_producao INTEGER,
    data_programacao DATE,
    prioridade INTEGER,
    id_ordem_venda INTEGER,
    id_familia INTEGER,
    id_turno INTEGER,
    data_fechamento DATE,
    data_encerramento DATE
);
CREATE INDEX IF NOT EXISTS "kapro_pcp.ix_tabela_pcp_linha"
    ON "kapro_pcp.tabela_pcp" (id_linha_producao, situacao, data_programacao);

CREATE TABLE IF NOT EXISTS "kapro_pcp.item_tabela_pcp" (
    id_item_tabela_pcp INTEGER PRIMARY KEY,
    id_tabela_pcp INTEGER NOT NULL,
    sequencial_produto INTEGER NOT NULL,
    situacao TEXT,
    prioridade_producao INTEGER,
    id_processo INTEGER,
    origem TEXT,
    id_ordem_venda INTEGER,
    id_parametro_lote INTEGER,
    id_idioma INTEGER,
    data_producao DATE,
    data_etiqueta DATE,
    data_abate DATE,
    qtd_minima_pecas REAL,
    qtd_maxima_pecas REAL,
    dias_validade REAL,
    dias_congelamento REAL,
    tipo_unidade_medida TEXT,
    limite_minimo_peso REAL,
    limite_maximo_peso REAL,
    quantidade_produzir REAL,
    percentual_tolerancia REAL,
    quantidade_produzida REAL,
    tara_ordem_producao REAL,
    tara_embalagem REAL,
    fator_rastreabilidade_desossa REAL,
    sexo TEXT,
    id_layout_exp INTEGER,
    id_layout_exp_reprocesso INTEGER,
    imprime_etiqueta_pallet INTEGER,
    id_layout_etiqueta_pallet INTEGER,
    quantidade_produzida_pallet REAL,
    unidade_produzida_pallet TEXT,
    enderecar_automaticamente INTEGER,
    id_endereco_almoxarifado INTEGER,
    pallet_distinto INTEGER
);
CREATE INDEX IF NOT EXISTS "kapro_pcp.ix_item_tabela_pcp_ordem"
    ON "kapro_pcp.item_tabela_pcp" (id_tabela_pcp, sequencial_produto);
CREATE INDEX IF NOT EXISTS "kapro_pcp.ix_item_tabela_pcp_produto" ON "kapro_pcp.item_tabela_pcp" (sequencial_produto);

-- Working-hours history of an order: situacao 'A' (running) or 'S' (stopped); data_fim NULL while open.
CREATE TABLE IF NOT EXISTS "kapro_pcp.historico_horas_tabela_pcp" (
    id_historico_horas_tabela_pcp INTEGER PRIMARY KEY,
    id_tabela_pcp INTEGER NOT NULL,
    situacao TEXT,
    data_inicio DATE,
    data_fim DATE
);
CREATE INDEX IF NOT EXISTS "kapro_pcp.ix_historico_horas_ordem"
    ON "kapro_pcp.historico_horas_tabela_pcp" (id_tabela_pcp);

-- Deboning production orders (raw material intake of an OP).
CREATE TABLE IF NOT EXISTS "kapro_pcp.ordem_producao" (
    id_ordem_producao INTEGER PRIMARY KEY,
    id_tabela_pcp INTEGER,
    id_linha_producao INTEGER,
    data_producao DATE
);
CREATE INDEX IF NOT EXISTS "kapro_pcp.ix_ordem_producao_ordem" ON "kapro_pcp.ordem_producao" (id_tabela_pcp);

-- Raw materials (products) of a product group.
CREATE TABLE IF NOT EXISTS "kapro_pcp.grupo_materia_prima" (
    id_grupo_produto INTEGER NOT NULL,
    sequencial_produto INTEGER NOT NULL,
    PRIMARY KEY (id_grupo_produto, sequencial_produto)
);

-- Composition: the product groups a product is composed of (id_grupo_composicao), or the products
-- listed under a group (id_grupo_produto with sequencial_produto).
CREATE TABLE IF NOT EXISTS "kapro_pcp.familia_composicao_produto" (
    id_familia_composicao_produto INTEGER PRIMARY KEY,
    sequencial_produto INTEGER,
    id_grupo_produto INTEGER,
    id_grupo_composicao INTEGER
);
CREATE INDEX IF NOT EXISTS "kapro_pcp.ix_familia_composicao_produto"
    ON "kapro_pcp.familia_composicao_produto" (sequencial_produto);
CREATE INDEX IF NOT EXISTS "kapro_pcp.ix_familia_composicao_grupo"
    ON "kapro_pcp.familia_composicao_produto" (id_grupo_produto);

-- Separation lots: situacao 'A' open, 'F' closed.
CREATE TABLE IF NOT EXISTS "kapro_pcp.lote_separacao" (
    id_lote_separacao INTEGER PRIMARY KEY,
    codigo_empresa INTEGER,
    data_lote DATE,
    sequencial_produto INTEGER,
    sequencia_lote INTEGER,
    peso_limite_lote REAL,
    peso_produzido REAL,
    total_amostras INTEGER,
    situacao TEXT
);
-- A product's lots of a day end with their ids (the rowid), so its newest lot is the first entry of a
-- range; so is the day's highest lot sequence, by the second index. A box costs the same whatever the
-- day's lots.
CREATE INDEX IF NOT EXISTS "kapro_pcp.ix_lote_separacao_data"
    ON "kapro_pcp.lote_separacao" (data_lote, sequencial_produto);
CREATE INDEX IF NOT EXISTS "kapro_pcp.ix_lote_separacao_dia_sequencia"
    ON "kapro_pcp.lote_separacao" (data_lote, sequencia_lote);

-- Pre-labels printed by the packing step; the reading links each to its box.
CREATE TABLE IF NOT EXISTS "kapro_pcp.pre_etiqueta" (
    id_pre_etiqueta INTEGER PRIMARY KEY,
    id_linha_producao INTEGER,
    sequencial_produto INTEGER,
    id_tabela_pcp INTEGER,
    id_item_tabela_pcp INTEGER,
    peso_liquido REAL,
    tara REAL,
    pecas REAL,
    amostra TEXT,
    amostra_automatica INTEGER,
    data_coleta_amostra DATE,
    user_separacao_amostra TEXT,
    data_separacao_amostra DATE,
    id_lote_separacao INTEGER,
    sequencia_etiqueta INTEGER,
    ultima_etiqueta_lote INTEGER,
    data_criacao DATE
);
CREATE INDEX IF NOT EXISTS "kapro_pcp.ix_pre_etiqueta_lote" ON "kapro_pcp.pre_etiqueta" (id_lote_separacao);
CREATE INDEX IF NOT EXISTS "kapro_pcp.ix_pre_etiqueta_produto"
    ON "kapro_pcp.pre_etiqueta" (sequencial_produto, data_criacao);
CREATE INDEX IF NOT EXISTS "kapro_pcp.ix_pre_etiqueta_ordem"
    ON "kapro_pcp.pre_etiqueta" (id_tabela_pcp, sequencial_produto);
CREATE INDEX IF NOT EXISTS "kapro_pcp.ix_pre_etiqueta_dia"
    ON "kapro_pcp.pre_etiqueta" (trunc(data_criacao), sequencial_produto);
-- The day's pre-labels that went to a separation lot: the export order's lots of the day read this
-- range, not every pre-label of the day.
CREATE INDEX IF NOT EXISTS "kapro_pcp.ix_pre_etiqueta_dia_separada"
    ON "kapro_pcp.pre_etiqueta" (trunc(data_criacao), id_tabela_pcp, sequencial_produto)
 WHERE id_lote_separacao IS NOT NULL;

-- Lot entries: one row per produced box (stock movement). Their running totals per order item and
-- per order and product, and the triggers that keep them, are in totais.sql.
CREATE TABLE IF NOT EXISTS "kapro_pcp.lote_entrada" (
    id_lote_entrada INTEGER PRIMARY KEY,
    numero_caixa TEXT,
    data_producao DATE,
    sequencial_produto INTEGER,
    peso REAL,
    tipo_movimento INTEGER,
    especie_movimento TEXT,
    data_validade DATE,
    quantidade REAL,
    tipo_embalagem TEXT,
    tara_total REAL,
    estorno INTEGER,
    segunda_via INTEGER,
    reprocessamento INTEGER,
    reimpressao INTEGER,
    producao INTEGER,
    liberado INTEGER,
    codigo_almoxarifado INTEGER,
    tara_embalagem REAL,
    tara_caixa REAL,
    data_etiqueta DATE,
    usuario_criacao TEXT,
    id_idioma INTEGER,
    data_impressa DATE,
    sexo TEXT,
    origem TEXT,
    nome_terminal TEXT,
    id_tabela_pcp INTEGER,
    id_item_tabela_pcp INTEGER,
    id_parametro_lote INTEGER,
    id_linha_producao INTEGER,
    codigo_sif TEXT,
    utiliza_processo_producao INTEGER,
    peso_recipiente REAL,
    qtde_vara REAL,
    tara_total_vara REAL,
    id_ordem_venda INTEGER,
    data_abate DATE,
    peso_padrao_real REAL,
    id_processo INTEGER
);
CREATE INDEX IF NOT EXISTS "kapro_pcp.ix_lote_entrada_item" ON "kapro_pcp.lote_entrada" (id_item_tabela_pcp, producao);
CREATE INDEX IF NOT EXISTS "kapro_pcp.ix_lote_entrada_ordem"
    ON "kapro_pcp.lote_entrada" (id_tabela_pcp, sequencial_produto);
CREATE INDEX IF NOT EXISTS "kapro_pcp.ix_lote_entrada_caixa" ON "kapro_pcp.lote_entrada" (numero_caixa);

-- Production log of the automated lines: one row per box recorded or reading failed.
CREATE TABLE IF NOT EXISTS "kapro_pcp.producao_automatica" (
    id_producao_automatica INTEGER PRIMARY KEY,
    id_linha_producao INTEGER,
    id_pre_etiqueta INTEGER,
    id_lote_entrada INTEGER,
    id_tabela_pcp INTEGER,
    data_producao DATE,
    string_plc TEXT,
    mensagem_erro TEXT,
    origem_automatica INTEGER NOT NULL DEFAULT 1,
    data_criacao DATE,
    usuario_criacao TEXT,
    situacao_etiqueta TEXT,
    motivo_etiqueta TEXT
);
-- situacao_etiqueta is the outcome of the label request of a box: P requested and not yet done
-- (written with the box), E sent (written just before the label leaves), I printed, F failed: never
-- sent (motivo_etiqueta says why), V to be checked: sent and not confirmed; null where no label was
-- asked for. Kept outside the table text: SQLite rewrites that text when a column is dropped.
-- By pre-label; with the creation date so that the screen's day of rows without a pre-label
-- (id_pre_etiqueta is null) is a range of this index, not every such row of the table.
CREATE INDEX IF NOT EXISTS "kapro_pcp.ix_producao_automatica_pre_criacao"
    ON "kapro_pcp.producao_automatica" (id_pre_etiqueta, data_criacao);
CREATE INDEX IF NOT EXISTS "kapro_pcp.ix_producao_automatica_criacao"
    ON "kapro_pcp.producao_automatica" (data_criacao);
CREATE INDEX IF NOT EXISTS "kapro_pcp.ix_producao_automatica_linha"
    ON "kapro_pcp.producao_automatica" (id_linha_producao, data_criacao);
-- The screen lists one day: trunc(data_criacao) = :data_criacao.
CREATE INDEX IF NOT EXISTS "kapro_pcp.ix_producao_automatica_dia"
    ON "kapro_pcp.producao_automatica" (trunc(data_criacao), id_linha_producao);
-- At most one success row per pre-label: two stations that read the same pre-label at once cannot
-- both record a box for it (the reading takes the loser's failure as "ERROR_0005").
CREATE UNIQUE INDEX IF NOT EXISTS "kapro_pcp.ux_producao_automatica_sucesso"
    ON "kapro_pcp.producao_automatica" (id_pre_etiqueta) WHERE mensagem_erro = 'Gerado Lote Entrada';

-- ---------------------------------------------------------------- sequences ----------------------
CREATE TABLE IF NOT EXISTS kapro_sequence (
    name TEXT PRIMARY KEY,
    value INTEGER NOT NULL,
    increment INTEGER NOT NULL DEFAULT 1
);
INSERT OR IGNORE INTO kapro_sequence (name, value, increment) VALUES
    ('kapro_pcp.sq_producao_automatica', 0, 1),
    ('kapro_pcp.sq_lote_entrada', 0, 1),
    ('kapro_pcp.sq_numero_caixa', 0, 1),
    ('kapro_pcp.sq_lote_separacao', 0, 1);
