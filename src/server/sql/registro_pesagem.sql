-- The weighing record: one entry per weighing that gave a weight to a box or to an error row,
-- numbered per station without gaps (the alibi number the box's label prints). Each entry carries
-- the SHA-256 of the station's previous entry's hash and its own content, and an HMAC-SHA-256 of the
-- same with the station's key, which lives in a file of the station and never in the database
-- (server/RegistroPesagem.h). Entries are only ever added: the triggers refuse a change or a removal,
-- and the archive copies old entries to a file without removing them. Part of a new database, and the
-- step to version 7.
CREATE TABLE IF NOT EXISTS "kapro_pcp.registro_pesagem" (
    estacao TEXT NOT NULL,
    numero_alibi INTEGER NOT NULL,
    data_servidor DATE NOT NULL,
    relogio_estacao DATE NOT NULL,
    id_linha_producao INTEGER,
    id_parametro_balanca_item INTEGER,
    leitura TEXT,
    quadros_balanca TEXT,
    peso_bruto REAL,
    tara REAL,
    peso_liquido REAL,
    unidade TEXT,
    pre_etiqueta TEXT,
    numero_caixa TEXT,
    codigo_resultado TEXT NOT NULL,
    id_producao_automatica INTEGER,
    id_lote_entrada INTEGER,
    hash TEXT NOT NULL,
    mac TEXT NOT NULL,
    -- An entry of a box's label outcome (upgrade_registro_etiqueta.sql): the box's entry it follows.
    numero_alibi_caixa INTEGER,
    situacao_etiqueta TEXT,
    motivo_etiqueta TEXT,
    valores_etiqueta TEXT,
    CONSTRAINT "kapro_pcp.uk_registro_pesagem_numero" UNIQUE (estacao, numero_alibi)
);
CREATE INDEX IF NOT EXISTS "kapro_pcp.ix_registro_pesagem_data"
    ON "kapro_pcp.registro_pesagem" (estacao, data_servidor);
-- A box's entry (its label's reprint prints the same alibi number).
CREATE INDEX IF NOT EXISTS "kapro_pcp.ix_registro_pesagem_lote"
    ON "kapro_pcp.registro_pesagem" (id_lote_entrada);
CREATE TRIGGER IF NOT EXISTS "kapro_pcp.tg_registro_pesagem_altera"
    BEFORE UPDATE ON "kapro_pcp.registro_pesagem"
BEGIN
    SELECT RAISE(ABORT, 'kapro_pcp.registro_pesagem: o registro de pesagem só aceita inclusões');
END;
CREATE TRIGGER IF NOT EXISTS "kapro_pcp.tg_registro_pesagem_exclui"
    BEFORE DELETE ON "kapro_pcp.registro_pesagem"
BEGIN
    SELECT RAISE(ABORT, 'kapro_pcp.registro_pesagem: o registro de pesagem só aceita inclusões');
END;
