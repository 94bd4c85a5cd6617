-- Server routines (the ERP's packages and functions) on a PostgreSQL 15 server: the twins of the SQL
-- functions of Routines.cpp, NlsValues.cpp and RolePassword.cpp, with the same results.
-- A package routine SCHEMA.PACKAGE.ROUTINE is the function schema."package.routine" (the name in
-- lower case, quoted); a stand-alone one SCHEMA.ROUTINE is schema.routine. Numbers are numeric,
-- date-times timestamp. The bodies name every object with its schema, so they work whatever the
-- caller's search_path. Loaded after schema.sql; CREATE OR REPLACE lets an upgrade load it again.

-- ---- KAPRO ------------------------------------------------------------------------------------

-- The salted, iterated SHA-256 kept in kapro.senha_role (RolePassword.cpp): the first round hashes
-- salt, a zero byte and the password (UTF-8); each further round hashes the previous digest followed
-- by that same material. Lower-case hex.
CREATE OR REPLACE FUNCTION kapro.hash_senha_role(p_salt text, p_iteracoes numeric, p_senha text)
RETURNS text LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    material bytea := convert_to(p_salt, 'UTF8') || '\x00'::bytea || convert_to(p_senha, 'UTF8');
    h bytea := pg_catalog.sha256(material);
BEGIN
    FOR i IN 2..p_iteracoes LOOP
        h := pg_catalog.sha256(h || material);
    END LOOP;
    RETURN pg_catalog.encode(h, 'hex');
END;
$$;

-- SET ROLE ... IDENTIFIED BY: succeeds only with the role's configured password; the stand-in grants
-- nothing more. The error names the role, never the password. It runs with its owner's rights, so
-- the stations' login roles need no access to the hashes.
CREATE OR REPLACE FUNCTION kapro.set_role(p_role text, p_senha text)
RETURNS void LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    nome text := upper(btrim(coalesce(p_role, ''), E' \t\n\r\f\v'));
    segredo record;
BEGIN
    SELECT s.salt, s.iteracoes, s.hash INTO segredo FROM kapro.senha_role s WHERE s.role = nome;
    IF NOT FOUND OR segredo.iteracoes <= 0 OR coalesce(segredo.salt, '') = ''
       OR kapro.hash_senha_role(segredo.salt, segredo.iteracoes, coalesce(p_senha, '')) <> segredo.hash THEN
        RAISE EXCEPTION USING MESSAGE = format('ORA-01979: missing or invalid password for role ''%s''', nome);
    END IF;
END;
$$;

-- Every session converts the values the module binds as the ERP's national-language settings say
-- (session.sql), so setting them has nothing left to change.
CREATE OR REPLACE FUNCTION kapro.set_nls_parameters()
RETURNS void LANGUAGE sql AS $$ SELECT $$;

-- The session's company (a package variable in the ERP): none until SET_EMPRESA. Kept in a
-- session setting, so each connection has its own.
CREATE OR REPLACE FUNCTION kapro."pkg_kapro.set_empresa"(p_empresa numeric)
RETURNS void LANGUAGE sql AS $$
    SELECT pg_catalog.set_config('kapro.empresa', coalesce(round(p_empresa)::text, ''), false)
$$;

CREATE OR REPLACE FUNCTION kapro."pkg_kapro.get_empresa"()
RETURNS numeric LANGUAGE sql STABLE AS $$
    SELECT nullif(pg_catalog.current_setting('kapro.empresa', true), '')::numeric
$$;

-- The first translation (lowest prioridade, then id) whose text occurs in the raw message wins;
-- a message nothing matches is returned as it came.
CREATE OR REPLACE FUNCTION kapro."pkg_erro.mensagem_erro"(p_mensagem text)
RETURNS text LANGUAGE sql STABLE AS $$
    SELECT coalesce((SELECT t.mensagem
                       FROM kapro.erro_traducao t
                      WHERE t.texto_erro <> '' AND strpos(p_mensagem, t.texto_erro) > 0
                      ORDER BY t.prioridade, t.id_erro_traducao
                      LIMIT 1),
                    p_mensagem)
$$;

-- Oracle's implicit conversion of a text to a number or a date under the session's national-language
-- settings (decimal comma, "dd/mm/yyyy hh24:mi:ss"); ISO dates and a decimal point are accepted too.
-- Blank gives NULL.
CREATE OR REPLACE FUNCTION kapro.nls_numero(p_texto text)
RETURNS numeric LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    t text := btrim(p_texto, E' \t\n\r\f\v');
BEGIN
    IF coalesce(t, '') = '' THEN
        RETURN NULL;
    END IF;
    IF strpos(t, ',') > 0 THEN -- decimal comma: dots group the digits
        t := replace(replace(t, '.', ''), ',', '.');
    END IF;
    RETURN t::numeric;
EXCEPTION WHEN invalid_text_representation THEN
    RAISE EXCEPTION 'ORA-01722: invalid number';
END;
$$;

CREATE OR REPLACE FUNCTION kapro.nls_data(p_texto text)
RETURNS timestamp LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    t text := btrim(p_texto, E' \t\n\r\f\v');
    hora text := btrim(substring(t FROM '[ T](.*)$'), E' \t\n\r\f\v');
    d text[];
    h text[] := ARRAY['0', '0', '0'];
BEGIN
    IF coalesce(t, '') = '' THEN
        RETURN NULL;
    END IF;
    t := substring(t FROM '^[^ T]*');
    d := regexp_match(t, '^(\d{2})/(\d{2})/(\d{4})$');
    IF d IS NOT NULL THEN
        d := ARRAY[d[3], d[2], d[1]];
    ELSE
        d := regexp_match(t, '^(\d{4})-(\d{2})-(\d{2})$');
    END IF;
    IF coalesce(hora, '') <> '' THEN
        h := regexp_match(hora, '^(\d{2}):(\d{2})(?::(\d{2}))?$');
        h[3] := coalesce(h[3], '0');
    END IF;
    IF d IS NULL OR h[1] IS NULL OR h[1]::int > 23 OR h[2]::int > 59 OR h[3]::int > 59 THEN
        RAISE EXCEPTION 'ORA-01861: literal does not match format string';
    END IF;
    RETURN make_timestamp(d[1]::int, d[2]::int, d[3]::int, h[1]::int, h[2]::int, h[3]::int);
EXCEPTION WHEN datetime_field_overflow THEN
    RAISE EXCEPTION 'ORA-01861: literal does not match format string';
END;
$$;

-- ---- KAPRO_FIS --------------------------------------------------------------------------------

CREATE OR REPLACE FUNCTION kapro_fis."pkg_inconsistencia_contabil.grava_inconsistencia"()
RETURNS void LANGUAGE sql AS $$
    INSERT INTO kapro_fis.inconsistencia_contabilizacao
        (codigo_empresa, data, chave, especie, documento, descricao_erro)
    SELECT codigo_empresa, data, chave, especie, documento, descricao_erro
      FROM kapro_fis.inconsistencia_pendente
$$;

CREATE OR REPLACE FUNCTION kapro_fis."pkg_inconsistencia_contabil.zera_inconsistencia"()
RETURNS void LANGUAGE sql AS $$
    DELETE FROM kapro_fis.inconsistencia_pendente
$$;

-- ---- KAPRO_VEN --------------------------------------------------------------------------------

CREATE OR REPLACE FUNCTION kapro_ven."pkg_layout_exp.setar_data_utilizacao"(p_id_layout_exp numeric)
RETURNS void LANGUAGE sql AS $$
    UPDATE kapro_ven.layout_exp SET data_utilizacao = localtimestamp WHERE id_layout_exp = p_id_layout_exp
$$;

-- Gross weight of a packed product: net weight + boxes x the packaging's weight + extra tare (a
-- missing value counts 0). The pieces do not change the packaging. NULL for an unknown product.
CREATE OR REPLACE FUNCTION kapro_ven.peso_bruto_produto(
    p_produto numeric, p_peso_liquido numeric, p_pecas numeric, p_caixas numeric, p_tara numeric)
RETURNS numeric LANGUAGE sql STABLE AS $$
    SELECT coalesce(p_peso_liquido, 0) + coalesce(p_caixas, 0) * coalesce(e.peso, 0) + coalesce(p_tara, 0)
      FROM kapro_ven.produto p
      LEFT JOIN kapro_ven.embalagem e ON e.id_embalagem = p.id_embalagem
     WHERE p.sequencial_produto = p_produto
$$;

-- ---- KAPRO_PCP --------------------------------------------------------------------------------

CREATE OR REPLACE FUNCTION kapro_pcp."pkg_parametro_balanca_item.setar_porta_serial_balanca"(
    p_id_item numeric, p_porta text)
RETURNS void LANGUAGE sql AS $$
    UPDATE kapro_pcp.parametro_balanca_item SET porta = p_porta WHERE id_parametro_balanca_item = p_id_item
$$;

-- Text of a separation lot's label from the destination's format: DD, MM, AAAA/YYYY, AA/YY are the
-- lot date's parts, a run of P the product code and a run of S the lot sequence, zero-padded to the
-- run's length (a longer value is kept whole); anything else is copied. No format: "DDMMAA-SSS".
CREATE OR REPLACE FUNCTION kapro_pcp."pkg_lote_separacao.etiqueta_lote"(
    p_data timestamp, p_produto numeric, p_sequencia numeric, p_formato text)
RETURNS text LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    f text := coalesce(nullif(btrim(p_formato, E' \t\n\r\f\v'), ''), 'DDMMAA-SSS');
    saida text := '';
    i int := 1;
    run int;
    c text;
    resto text;
    valor text;
BEGIN
    IF p_data IS NULL THEN
        RETURN NULL;
    END IF;
    WHILE i <= length(f) LOOP
        resto := substr(f, i);
        c := substr(f, i, 1);
        IF left(resto, 4) IN ('AAAA', 'YYYY') THEN
            valor := extract(year FROM p_data)::int::text;
            run := 4;
        ELSIF left(resto, 2) IN ('AA', 'YY') THEN
            valor := (extract(year FROM p_data)::int % 100)::text;
            run := 2;
        ELSIF left(resto, 2) = 'DD' THEN
            valor := extract(day FROM p_data)::int::text;
            run := 2;
        ELSIF left(resto, 2) = 'MM' THEN
            valor := extract(month FROM p_data)::int::text;
            run := 2;
        ELSIF c IN ('P', 'S') THEN
            run := length(substring(resto FROM '^' || c || '+'));
            valor := round(coalesce(CASE c WHEN 'P' THEN p_produto ELSE p_sequencia END, 0))::text;
        ELSE
            saida := saida || c;
            i := i + 1;
            CONTINUE;
        END IF;
        saida := saida || repeat('0', run - length(valor)) || valor;
        i := i + run;
    END LOOP;
    RETURN saida;
END;
$$;

-- The newest working-hours row of an order (an open start, NULL, counts oldest).
CREATE OR REPLACE FUNCTION kapro_pcp.historico_mais_recente(p_ordem numeric)
RETURNS TABLE (situacao text, aberto boolean) LANGUAGE sql STABLE AS $$
    SELECT h.situacao, h.data_fim IS NULL
      FROM kapro_pcp.historico_horas_tabela_pcp h
     WHERE h.id_tabela_pcp = p_ordem
     ORDER BY h.data_inicio DESC NULLS LAST, h.id_historico_horas_tabela_pcp DESC
     LIMIT 1
$$;

-- "Iniciada" while the newest history row is open, "Finalizada" once it is closed, "Não Iniciada"
-- without history.
CREATE OR REPLACE FUNCTION kapro_pcp."pkg_historico_horas_tabela_pcp.situacao_tabela_pcp"(p_ordem numeric)
RETURNS text LANGUAGE sql STABLE AS $$
    SELECT coalesce((SELECT CASE WHEN aberto THEN 'Iniciada' ELSE 'Finalizada' END
                       FROM kapro_pcp.historico_mais_recente(p_ordem)),
                    'Não Iniciada')
$$;

-- The situation ('A', 'S') of the newest history row, NULL without history.
CREATE OR REPLACE FUNCTION kapro_pcp."pkg_historico_horas_tabela_pcp.situacao_historico"(p_ordem numeric)
RETURNS text LANGUAGE sql STABLE AS $$
    SELECT situacao FROM kapro_pcp.historico_mais_recente(p_ordem)
$$;

-- 1 when the order may run now: it has no shift, or the clock is inside its shift's hours (a shift
-- whose end is before its start runs across midnight; equal hours are the whole day). 0 outside the
-- shift; NULL for an unknown order or shift. The line and mode arguments are accepted for the call's
-- shape. A missing hour counts as midnight.
CREATE OR REPLACE FUNCTION kapro_pcp."pkg_linha_producao.visualizaopturno"(
    p_ordem numeric, p_linha numeric, p_modo text)
RETURNS numeric LANGUAGE sql STABLE AS $$
    SELECT CASE
               WHEN t.id_turno IS NULL THEN 1
               WHEN tu.id_turno IS NULL THEN NULL
               WHEN s.inicio < s.fim THEN CASE WHEN s.agora >= s.inicio AND s.agora < s.fim THEN 1 ELSE 0 END
               WHEN s.inicio > s.fim THEN CASE WHEN s.agora >= s.inicio OR s.agora < s.fim THEN 1 ELSE 0 END
               ELSE 1
           END
      FROM kapro_pcp.tabela_pcp t
      LEFT JOIN kapro_pcp.turno tu ON tu.id_turno = t.id_turno
     CROSS JOIN LATERAL (SELECT localtime AS agora, coalesce(tu.hora_inicio::time, '00:00') AS inicio,
                                coalesce(tu.hora_fim::time, '00:00') AS fim) s
     WHERE t.id_tabela_pcp = p_ordem
$$;
