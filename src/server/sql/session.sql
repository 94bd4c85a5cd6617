-- Session objects: created on every connection, visible only to it (like Oracle's session-private
-- temporary tables), and gone when the connection closes.

-- Hand-over rows the host writes before binding the module (name, text value, order).
CREATE TEMP TABLE IF NOT EXISTS "kapro.kapro_session" (
    name TEXT NOT NULL,
    c_value TEXT,
    n_value REAL
);

-- Value lists for long IN clauses, one list per key (chave).
CREATE TEMP TABLE IF NOT EXISTS "kapro.clausula_in" (
    chave INTEGER NOT NULL,
    numero REAL,
    data DATE,
    caracter TEXT
);
CREATE INDEX IF NOT EXISTS temp."kapro.ix_clausula_in_chave" ON "kapro.clausula_in" (chave);

-- Values bound as text reach number and date columns converted under the session's national-language
-- settings, as Oracle converts them (decimal comma, "dd/mm/yyyy hh24:mi:ss").
CREATE TEMP TRIGGER IF NOT EXISTS "kapro.tg_clausula_in_nls"
AFTER INSERT ON "kapro.clausula_in"
WHEN typeof(NEW.numero) = 'text' OR typeof(NEW.data) = 'text'
BEGIN
    UPDATE "kapro.clausula_in"
       SET numero = "kapro.nls_numero"(NEW.numero), data = "kapro.nls_data"(NEW.data)
     WHERE rowid = NEW.rowid;
END;

CREATE TEMP TRIGGER IF NOT EXISTS "kapro_pcp.tg_producao_automatica_nls"
AFTER INSERT ON "kapro_pcp.producao_automatica"
WHEN typeof(NEW.data_producao) = 'text'
BEGIN
    UPDATE "kapro_pcp.producao_automatica"
       SET data_producao = "kapro.nls_data"(NEW.data_producao)
     WHERE id_producao_automatica = NEW.id_producao_automatica;
END;
