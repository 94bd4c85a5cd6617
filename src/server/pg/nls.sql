-- Oracle's conversions and text functions under the ERP's session settings, on a PostgreSQL 15
-- server: the twins of OracleFunctions.cpp and OracleFormat.cpp, with the same results and Oracle's
-- error texts. Schema kapro_nls comes before orafce's "oracle" on every connection's search_path, so
-- the module's TO_CHAR, TO_NUMBER, TO_DATE, REPLACE and sequence calls reach these first. Loaded
-- after routines.sql; CREATE OR REPLACE lets an upgrade load it again.

-- ---- numbers -----------------------------------------------------------------------------------
-- The session's numeric characters are the ERP's: decimal comma, dot grouping (D and G of a format
-- model, and a number's text); the third argument of TO_CHAR and TO_NUMBER
-- ('NLS_NUMERIC_CHARACTERS=''dg''') names others.

-- The decimal and group characters of an NLS argument; the session's when it names none.
CREATE OR REPLACE FUNCTION kapro_nls.caracteres_numericos(p_nls text)
RETURNS text LANGUAGE sql IMMUTABLE AS $$
    SELECT coalesce(substring(p_nls FROM '(?i)NLS_NUMERIC_CHARACTERS\s*=\s*''(..)'''), ',.')
$$;

-- Whether a number format model has D or G outside its quoted text: its output then uses the NLS
-- characters instead of PostgreSQL's (the cluster's C locale: point and comma).
CREATE OR REPLACE FUNCTION kapro_nls.usa_dg(p_formato text)
RETURNS boolean LANGUAGE sql IMMUTABLE AS $$
    SELECT regexp_replace(p_formato, '"[^"]*"', '', 'g') ~* '[DG]'
$$;

-- TO_CHAR(number, format [, nls]) as Oracle writes it: B blanks a zero, $ goes right before the
-- number's first digit (after a leading sign), an overflow is all '#' over the model's width and its
-- sign's.
CREATE OR REPLACE FUNCTION kapro_nls.to_char(p_numero numeric, p_formato text, p_nls text)
RETURNS text LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    caracteres text := kapro_nls.caracteres_numericos(p_nls);
    formato text := p_formato;
    largura integer := length(pg_catalog.regexp_replace(p_formato, '^FM', '', 'i'));
    dolar boolean := false;
    saida text;
BEGIN
    IF p_numero IS NULL OR p_formato IS NULL THEN
        RETURN NULL;
    END IF;
    IF formato ~* '^(FM)?B' THEN
        IF p_numero = 0 THEN
            RETURN repeat(' ', largura + 1);
        END IF;
        formato := pg_catalog.regexp_replace(formato, '^((?:FM)?)B', '\1', 'i');
    END IF;
    IF formato ~* '^(FM)?[BS]*\$' THEN
        dolar := true;
        formato := pg_catalog.regexp_replace(formato, '^((?:FM)?[BS]*)\$', '\1', 'i');
    END IF;
    BEGIN
        saida := pg_catalog.to_char(p_numero, formato);
    EXCEPTION WHEN syntax_error OR invalid_parameter_value OR feature_not_supported THEN
        RAISE EXCEPTION 'ORA-01481: invalid number format model';
    END;
    IF strpos(saida, '#') > 0 THEN
        RETURN repeat('#', largura + 1);
    END IF;
    IF dolar THEN
        saida := pg_catalog.regexp_replace(saida, '([0-9.,])', '$\1');
    END IF;
    IF kapro_nls.usa_dg(formato) THEN
        saida := translate(saida, '.,', caracteres);
    END IF;
    RETURN saida;
END;
$$;

CREATE OR REPLACE FUNCTION kapro_nls.to_char(p_numero numeric, p_formato text)
RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT kapro_nls.to_char(p_numero, p_formato, NULL) $$;
CREATE OR REPLACE FUNCTION kapro_nls.to_char(p_numero integer, p_formato text)
RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT kapro_nls.to_char(p_numero::numeric, p_formato, NULL) $$;
CREATE OR REPLACE FUNCTION kapro_nls.to_char(p_numero bigint, p_formato text)
RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT kapro_nls.to_char(p_numero::numeric, p_formato, NULL) $$;
CREATE OR REPLACE FUNCTION kapro_nls.to_char(p_numero double precision, p_formato text)
RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT kapro_nls.to_char(p_numero::numeric, p_formato, NULL) $$;

-- TO_CHAR(number): its shortest text with the decimal comma and no zero before it (",25", "-,5").
CREATE OR REPLACE FUNCTION kapro_nls.to_char(p_numero numeric)
RETURNS text LANGUAGE sql IMMUTABLE AS $$
    SELECT regexp_replace(replace(trim_scale(p_numero)::text, '.', ','), '^(-?)0,', '\1,')
$$;
CREATE OR REPLACE FUNCTION kapro_nls.to_char(p_numero double precision)
RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT kapro_nls.to_char(p_numero::numeric) $$;

-- The difference of two dates is a number of days in Oracle; the server's is an interval.
CREATE OR REPLACE FUNCTION kapro_nls.dias(p_intervalo interval)
RETURNS numeric LANGUAGE sql IMMUTABLE AS $$ SELECT extract(epoch FROM p_intervalo) / 86400 $$;
CREATE OR REPLACE FUNCTION kapro_nls.to_char(p_intervalo interval, p_formato text, p_nls text)
RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT kapro_nls.to_char(kapro_nls.dias(p_intervalo), p_formato, p_nls) $$;
CREATE OR REPLACE FUNCTION kapro_nls.to_char(p_intervalo interval, p_formato text)
RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT kapro_nls.to_char(kapro_nls.dias(p_intervalo), p_formato, NULL) $$;
CREATE OR REPLACE FUNCTION kapro_nls.to_char(p_intervalo interval)
RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT kapro_nls.to_char(kapro_nls.dias(p_intervalo)) $$;

-- TO_NUMBER(text): the decimal comma (or a point); no group characters.
CREATE OR REPLACE FUNCTION kapro_nls.to_number(p_texto text)
RETURNS numeric LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    RETURN replace(btrim(p_texto, E' \t\n\r\f\v'), ',', '.')::numeric;
EXCEPTION WHEN invalid_text_representation THEN
    RAISE EXCEPTION 'ORA-01722: invalid number';
END;
$$;

-- TO_NUMBER(text, format [, nls]): D and G of the format read as the NLS characters.
CREATE OR REPLACE FUNCTION kapro_nls.to_number(p_texto text, p_formato text, p_nls text)
RETURNS numeric LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    texto text := p_texto;
BEGIN
    IF p_texto IS NULL OR p_formato IS NULL THEN
        RETURN NULL;
    END IF;
    IF kapro_nls.usa_dg(p_formato) THEN
        texto := translate(texto, kapro_nls.caracteres_numericos(p_nls), '.,');
    END IF;
    IF btrim(texto, ' +-$.,0123456789') <> '' THEN
        RAISE EXCEPTION 'ORA-01722: invalid number';
    END IF;
    RETURN pg_catalog.to_number(texto, p_formato);
EXCEPTION WHEN invalid_text_representation OR syntax_error OR invalid_parameter_value THEN
    RAISE EXCEPTION 'ORA-01722: invalid number';
END;
$$;

CREATE OR REPLACE FUNCTION kapro_nls.to_number(p_texto text, p_formato text)
RETURNS numeric LANGUAGE sql IMMUTABLE AS $$ SELECT kapro_nls.to_number(p_texto, p_formato, NULL) $$;

-- TO_CHAR of a value of no known type (a NULL, a bound text): Oracle reads the text as a number.
CREATE OR REPLACE FUNCTION kapro_nls.to_char(p_texto text, p_formato text)
RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT kapro_nls.to_char(kapro_nls.to_number(p_texto), p_formato) $$;
CREATE OR REPLACE FUNCTION kapro_nls.to_char(p_texto text)
RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT p_texto $$;

-- ---- dates ---------------------------------------------------------------------------------------
-- Date format models: the elements Oracle knows that the module's layouts use, in the session's
-- language (Brazilian Portuguese). FM switches fill mode on and off for the elements after it
-- (numbers without leading zeros, names without trailing blanks).

CREATE OR REPLACE FUNCTION kapro_nls.nomes_meses()
RETURNS text[] LANGUAGE sql IMMUTABLE AS $$
    SELECT ARRAY['JANEIRO', 'FEVEREIRO', 'MARÇO', 'ABRIL', 'MAIO', 'JUNHO', 'JULHO', 'AGOSTO',
                 'SETEMBRO', 'OUTUBRO', 'NOVEMBRO', 'DEZEMBRO']
$$;

CREATE OR REPLACE FUNCTION kapro_nls.nomes_dias()
RETURNS text[] LANGUAGE sql IMMUTABLE AS $$
    SELECT ARRAY['DOMINGO', 'SEGUNDA-FEIRA', 'TERÇA-FEIRA', 'QUARTA-FEIRA', 'QUINTA-FEIRA',
                 'SEXTA-FEIRA', 'SÁBADO']
$$;

-- A date model split into its elements in order: elemento is the element in upper case (HH24, MON,
-- FM...) and escrito as written; for a literal (punctuation, or text in double quotes) elemento is
-- NULL and escrito the text. Any other letter fails with Oracle's error.
CREATE OR REPLACE FUNCTION kapro_nls.elementos_data(p_formato text)
RETURNS TABLE (elemento text, escrito text) LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    i integer := 1;
    fim integer;
BEGIN
    WHILE i <= length(p_formato) LOOP
        IF substr(p_formato, i, 1) = '"' THEN
            fim := strpos(substr(p_formato, i + 1), '"');
            IF fim = 0 THEN
                RAISE EXCEPTION 'ORA-01821: date format not recognized';
            END IF;
            elemento := NULL;
            escrito := substr(p_formato, i + 1, fim - 1);
            i := i + fim + 1;
        ELSIF substr(p_formato, i, 1) !~ '[[:alnum:]]' THEN
            elemento := NULL;
            escrito := substr(p_formato, i, 1);
            i := i + 1;
        ELSE
            elemento := substring(upper(substr(p_formato, i, 5))
                                  FROM '^(HH24|HH12|YYYY|RRRR|MONTH|MON|HH|YY|RR|MM|MI|DD|DAY|DY|SS|AM|PM|FM)');
            IF elemento IS NULL THEN
                RAISE EXCEPTION 'ORA-01821: date format not recognized';
            END IF;
            escrito := substr(p_formato, i, length(elemento));
            i := i + length(elemento);
        END IF;
        RETURN NEXT;
    END LOOP;
END;
$$;

-- A name in the letter case of its element: "MON" upper, "Mon" capitalised, "mon" lower.
CREATE OR REPLACE FUNCTION kapro_nls.caixa_do_elemento(p_nome text, p_escrito text)
RETURNS text LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN substr(p_escrito, 1, 1) = lower(substr(p_escrito, 1, 1)) THEN lower(p_nome)
                WHEN substr(p_escrito, 2, 1) = lower(substr(p_escrito, 2, 1))
                    THEN substr(p_nome, 1, 1) || lower(substr(p_nome, 2))
                ELSE p_nome END
$$;

-- TO_CHAR(date, format).
CREATE OR REPLACE FUNCTION kapro_nls.to_char(p_data timestamp, p_formato text)
RETURNS text LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    e record;
    nome text;
    preenche boolean := false;
    saida text := '';
BEGIN
    IF p_data IS NULL OR p_formato IS NULL THEN
        RETURN NULL;
    END IF;
    FOR e IN SELECT * FROM kapro_nls.elementos_data(p_formato) LOOP
        CASE coalesce(e.elemento, '')
        WHEN '' THEN
            nome := e.escrito;
        WHEN 'FM' THEN
            preenche := NOT preenche;
            nome := '';
        WHEN 'MON' THEN
            nome := kapro_nls.caixa_do_elemento(left((kapro_nls.nomes_meses())[extract(month FROM p_data)], 3),
                                                e.escrito);
        WHEN 'MONTH' THEN
            nome := (kapro_nls.nomes_meses())[extract(month FROM p_data)];
            nome := kapro_nls.caixa_do_elemento(CASE WHEN preenche THEN nome ELSE rpad(nome, 9) END, e.escrito);
        WHEN 'DY' THEN
            nome := kapro_nls.caixa_do_elemento(left((kapro_nls.nomes_dias())[extract(dow FROM p_data) + 1], 3),
                                                e.escrito);
        WHEN 'DAY' THEN
            nome := (kapro_nls.nomes_dias())[extract(dow FROM p_data) + 1];
            nome := kapro_nls.caixa_do_elemento(CASE WHEN preenche THEN nome ELSE rpad(nome, 13) END, e.escrito);
        WHEN 'AM', 'PM' THEN
            nome := CASE WHEN extract(hour FROM p_data) < 12 THEN 'AM' ELSE 'PM' END;
        ELSE
            nome := pg_catalog.to_char(p_data, CASE WHEN preenche THEN 'FM' ELSE '' END ||
                        CASE e.elemento WHEN 'RRRR' THEN 'YYYY' WHEN 'RR' THEN 'YY' ELSE e.elemento END);
        END CASE;
        saida := saida || nome;
    END LOOP;
    RETURN nullif(saida, '');
END;
$$;

-- TO_DATE(text, format): the text read element by element; a day, month or hour out of range, or
-- text left over, fails with Oracle's error. Parts the model leaves out: the current year and
-- month, the first day, midnight.
CREATE OR REPLACE FUNCTION kapro_nls.to_date(p_texto text, p_formato text)
RETURNS timestamp LANGUAGE plpgsql STABLE AS $$
DECLARE
    hoje date := localtimestamp::date;
    ano integer := extract(year FROM hoje);
    mes integer := extract(month FROM hoje);
    dia integer := 1;
    hora integer := 0;
    minuto integer := 0;
    segundo integer := 0;
    meridiano boolean := false;
    tarde boolean := false;
    i integer := 1; -- position in the text
    e record;
    nome text;
    digitos text;
BEGIN
    IF p_texto IS NULL OR p_formato IS NULL THEN
        RETURN NULL;
    END IF;
    FOR e IN SELECT * FROM kapro_nls.elementos_data(p_formato) LOOP
        IF e.elemento IS NULL THEN -- any punctuation of the text matches a separator of the model
            FOR k IN 1..length(e.escrito) LOOP
                EXIT WHEN i > length(p_texto) OR substr(p_texto, i, 1) ~ '[[:alnum:]]';
                i := i + 1;
            END LOOP;
            CONTINUE;
        ELSIF e.elemento IN ('MON', 'MONTH') THEN -- either reads a full name or an abbreviation
            mes := 0;
            FOREACH nome IN ARRAY kapro_nls.nomes_meses() LOOP
                mes := mes + 1;
                IF upper(substr(p_texto, i, length(nome))) = nome THEN
                    i := i + length(nome);
                    EXIT;
                ELSIF upper(substr(p_texto, i, 3)) = left(nome, 3) THEN
                    i := i + 3;
                    EXIT;
                END IF;
            END LOOP;
            CONTINUE;
        ELSIF e.elemento IN ('AM', 'PM') THEN
            tarde := upper(substr(p_texto, i, 2)) = 'PM';
            i := i + 2;
            CONTINUE;
        ELSIF e.elemento = 'FM' THEN
            CONTINUE;
        ELSIF e.elemento IN ('DAY', 'DY') THEN
            RAISE EXCEPTION 'ORA-01821: date format not recognized';
        END IF;
        WHILE substr(p_texto, i, 1) = ' ' LOOP
            i := i + 1;
        END LOOP;
        digitos := substring(substr(p_texto, i) FROM
                             CASE WHEN e.elemento IN ('YYYY', 'RRRR') THEN '^[0-9]{1,4}' ELSE '^[0-9]{1,2}' END);
        IF digitos IS NULL THEN
            RAISE EXCEPTION 'ORA-01858: a non-numeric character was found where a numeric was expected';
        END IF;
        i := i + length(digitos);
        CASE e.elemento
        WHEN 'YYYY', 'RRRR' THEN ano := digitos::integer;
        WHEN 'YY' THEN ano := 2000 + digitos::integer;
        WHEN 'RR' THEN ano := CASE WHEN digitos::integer < 50 THEN 2000 ELSE 1900 END + digitos::integer;
        WHEN 'MM' THEN mes := digitos::integer;
        WHEN 'DD' THEN dia := digitos::integer;
        WHEN 'HH24' THEN hora := digitos::integer;
        WHEN 'HH', 'HH12' THEN hora := digitos::integer; meridiano := true;
        WHEN 'MI' THEN minuto := digitos::integer;
        ELSE segundo := digitos::integer;
        END CASE;
    END LOOP;
    IF btrim(substr(p_texto, i)) <> '' THEN
        RAISE EXCEPTION 'ORA-01830: date format picture ends before converting entire input string';
    END IF;
    IF meridiano THEN
        hora := hora % 12 + CASE WHEN tarde THEN 12 ELSE 0 END;
    END IF;
    IF mes NOT BETWEEN 1 AND 12 THEN
        RAISE EXCEPTION 'ORA-01843: not a valid month';
    END IF;
    IF dia NOT BETWEEN 1 AND extract(day FROM make_date(ano, mes, 1) + interval '1 month' - interval '1 day') THEN
        RAISE EXCEPTION 'ORA-01847: day of month must be between 1 and last day of month';
    END IF;
    IF hora > 23 OR minuto > 59 OR segundo > 59 THEN
        RAISE EXCEPTION 'ORA-01850: hour must be between 0 and 23';
    END IF;
    RETURN make_timestamp(ano, mes, dia, hora, minuto, segundo);
END;
$$;

-- ---- text ----------------------------------------------------------------------------------------

-- REPLACE(text, search [, replacement]): without a replacement (or with NULL) the search text is
-- removed; a NULL search leaves the text as it is.
CREATE OR REPLACE FUNCTION kapro_nls.replace(p_texto text, p_busca text, p_troca text)
RETURNS text LANGUAGE sql IMMUTABLE AS $$
    SELECT nullif(CASE WHEN p_busca IS NULL THEN p_texto
                       ELSE pg_catalog.replace(p_texto, p_busca, coalesce(p_troca, '')) END, '')
$$;
CREATE OR REPLACE FUNCTION kapro_nls.replace(p_texto text, p_busca text)
RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT kapro_nls.replace(p_texto, p_busca, NULL) $$;

-- A value as the operand of ||: numbers with the session's decimal comma (TO_CHAR(n)), dates in
-- the session's date format.
CREATE OR REPLACE FUNCTION kapro_nls.texto(p_valor text)
RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT p_valor $$;
CREATE OR REPLACE FUNCTION kapro_nls.texto(p_valor numeric)
RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT kapro_nls.to_char(p_valor) $$;
CREATE OR REPLACE FUNCTION kapro_nls.texto(p_valor double precision)
RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT kapro_nls.to_char(p_valor) $$;
CREATE OR REPLACE FUNCTION kapro_nls.texto(p_valor interval)
RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT kapro_nls.to_char(p_valor) $$;
CREATE OR REPLACE FUNCTION kapro_nls.texto(p_valor timestamp)
RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT pg_catalog.to_char(p_valor, 'DD/MM/YYYY HH24:MI:SS') $$;

-- ---- sequences -----------------------------------------------------------------------------------
-- NEXTVAL and CURRVAL of a sequence that does not exist fail with Oracle's error.

-- The sequence named by the text.
CREATE OR REPLACE FUNCTION kapro_nls.sequencia(p_sequencia text)
RETURNS regclass LANGUAGE plpgsql STABLE AS $$
DECLARE
    sequencia regclass := to_regclass(p_sequencia);
BEGIN
    IF sequencia IS NULL THEN
        RAISE EXCEPTION 'ORA-02289: sequence does not exist';
    END IF;
    RETURN sequencia;
END;
$$;

CREATE OR REPLACE FUNCTION kapro_nls.nextval(p_sequencia text)
RETURNS bigint LANGUAGE sql VOLATILE AS $$ SELECT pg_catalog.nextval(kapro_nls.sequencia(p_sequencia)) $$;

CREATE OR REPLACE FUNCTION kapro_nls.currval(p_sequencia text)
RETURNS bigint LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    RETURN pg_catalog.currval(kapro_nls.sequencia(p_sequencia));
EXCEPTION WHEN object_not_in_prerequisite_state THEN
    RAISE EXCEPTION 'ORA-08002: sequence %.CURRVAL is not yet defined in this session', upper(p_sequencia);
END;
$$;
