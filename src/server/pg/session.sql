-- Session objects: created on every new connection (after the layer's session settings: search_path
-- with orafce's schema first, DateStyle, the station's TimeZone), visible only to it (like Oracle's
-- session-private temporary tables), and gone when the connection closes.
-- Unlike the embedded file's, these tables convert no text with a decimal comma into a number:
-- PostgreSQL reads a value for a numeric column before any trigger could see it. Dates in
-- "dd/mm/yyyy hh24:mi:ss" read right under DateStyle DMY.

-- Hand-over rows the host writes before binding the module (name, text value, order).
CREATE TEMP TABLE IF NOT EXISTS kapro_session (
    name text NOT NULL,
    c_value text,
    n_value numeric
);

-- Value lists for long IN clauses, one list per key (chave).
CREATE TEMP TABLE IF NOT EXISTS clausula_in (
    chave numeric NOT NULL,
    numero numeric,
    data timestamp,
    caracter text
);
CREATE INDEX IF NOT EXISTS ix_clausula_in_chave ON pg_temp.clausula_in (chave);
