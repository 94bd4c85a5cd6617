-- Twin of ../sql/registro_pesagem.sql: the weighing record, inserts only. Besides the triggers, the
-- role the stations connect with loses UPDATE, DELETE and TRUNCATE on the table.
CREATE TABLE IF NOT EXISTS kapro_pcp.registro_pesagem (
    estacao text NOT NULL,
    numero_alibi numeric(18) NOT NULL,
    data_servidor timestamp NOT NULL,
    relogio_estacao timestamp NOT NULL,
    id_linha_producao numeric(18),
    id_parametro_balanca_item numeric(18),
    leitura text,
    quadros_balanca text,
    peso_bruto numeric,
    tara numeric,
    peso_liquido numeric,
    unidade text,
    pre_etiqueta text,
    numero_caixa text,
    codigo_resultado text NOT NULL,
    id_producao_automatica numeric(18),
    id_lote_entrada numeric(18),
    hash text NOT NULL,
    mac text NOT NULL,
    numero_alibi_caixa numeric(18),
    situacao_etiqueta text,
    motivo_etiqueta text,
    valores_etiqueta text,
    CONSTRAINT uk_registro_pesagem_numero UNIQUE (estacao, numero_alibi)
);
CREATE INDEX IF NOT EXISTS ix_registro_pesagem_data ON kapro_pcp.registro_pesagem (estacao, data_servidor);
CREATE INDEX IF NOT EXISTS ix_registro_pesagem_lote ON kapro_pcp.registro_pesagem (id_lote_entrada);
CREATE OR REPLACE FUNCTION kapro_pcp.registro_pesagem_so_inclusoes()
RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    RAISE EXCEPTION 'kapro_pcp.registro_pesagem: o registro de pesagem só aceita inclusões'
        USING ERRCODE = '42501';
END
$$;
CREATE OR REPLACE TRIGGER tg_registro_pesagem_linha
    BEFORE UPDATE OR DELETE ON kapro_pcp.registro_pesagem
    FOR EACH ROW EXECUTE FUNCTION kapro_pcp.registro_pesagem_so_inclusoes();
CREATE OR REPLACE TRIGGER tg_registro_pesagem_truncate
    BEFORE TRUNCATE ON kapro_pcp.registro_pesagem
    FOR EACH STATEMENT EXECUTE FUNCTION kapro_pcp.registro_pesagem_so_inclusoes();
REVOKE UPDATE, DELETE, TRUNCATE ON kapro_pcp.registro_pesagem FROM PUBLIC, CURRENT_USER;
