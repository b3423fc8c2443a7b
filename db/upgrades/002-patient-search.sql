/* Patient search that ignores case, accents and punctuation, and finds
   phone numbers by their digits and patients by their birth date.

   PACIENTES_BUSCA is a narrow copy of what the search looks at: the name's
   search key (CHAVE_BUSCA: upper case, accents and punctuation removed), the
   digits of the phone and mobile, the birth date. A search reads this small
   table instead of the wide PACIENTES rows (a much smaller page count for
   the attachment's small page cache), then joins the patients found by key.
   Triggers keep it in step with every insert, update and delete of
   PACIENTES, whoever writes; the names in PACIENTES stay as typed.

   BUSCA_PACIENTES(texto, brancos) gives the codes of the patients whose key
   contains the typed text's key, with blanks as "%" when brancos is 1 (the
   same patterns the plain UPPER(NOME) LIKE searches used, so everything
   they found is still found),
   whose phone digits contain the typed digits (a text of digits and
   punctuation only, at least 3 digits), or whose birth date is the typed
   "dd/mm/aaaa".

   Idempotent: functions, procedure and triggers are created or altered, the
   table is created only when missing, and its rows are rebuilt from
   PACIENTES. */

SET TERM ^ ;

CREATE OR ALTER FUNCTION CHAVE_BUSCA (TEXTO VARCHAR(200) CHARACTER SET UTF8)
RETURNS VARCHAR(200) CHARACTER SET UTF8
AS
BEGIN
  TEXTO = UPPER(TEXTO);
  TEXTO = REPLACE(TEXTO, 'Á', 'A');
  TEXTO = REPLACE(TEXTO, 'À', 'A');
  TEXTO = REPLACE(TEXTO, 'Â', 'A');
  TEXTO = REPLACE(TEXTO, 'Ã', 'A');
  TEXTO = REPLACE(TEXTO, 'Ä', 'A');
  TEXTO = REPLACE(TEXTO, 'É', 'E');
  TEXTO = REPLACE(TEXTO, 'È', 'E');
  TEXTO = REPLACE(TEXTO, 'Ê', 'E');
  TEXTO = REPLACE(TEXTO, 'Ë', 'E');
  TEXTO = REPLACE(TEXTO, 'Í', 'I');
  TEXTO = REPLACE(TEXTO, 'Ì', 'I');
  TEXTO = REPLACE(TEXTO, 'Î', 'I');
  TEXTO = REPLACE(TEXTO, 'Ï', 'I');
  TEXTO = REPLACE(TEXTO, 'Ó', 'O');
  TEXTO = REPLACE(TEXTO, 'Ò', 'O');
  TEXTO = REPLACE(TEXTO, 'Ô', 'O');
  TEXTO = REPLACE(TEXTO, 'Õ', 'O');
  TEXTO = REPLACE(TEXTO, 'Ö', 'O');
  TEXTO = REPLACE(TEXTO, 'Ú', 'U');
  TEXTO = REPLACE(TEXTO, 'Ù', 'U');
  TEXTO = REPLACE(TEXTO, 'Û', 'U');
  TEXTO = REPLACE(TEXTO, 'Ü', 'U');
  TEXTO = REPLACE(TEXTO, 'Ç', 'C');
  TEXTO = REPLACE(TEXTO, 'Ñ', 'N');
  TEXTO = REPLACE(TEXTO, '''', '');
  TEXTO = REPLACE(TEXTO, '’', '');
  TEXTO = REPLACE(TEXTO, '´', '');
  TEXTO = REPLACE(TEXTO, '`', '');
  TEXTO = REPLACE(TEXTO, '"', '');
  TEXTO = REPLACE(TEXTO, '.', '');
  TEXTO = REPLACE(TEXTO, ',', '');
  TEXTO = REPLACE(TEXTO, '-', '');
  TEXTO = REPLACE(TEXTO, '(', '');
  TEXTO = REPLACE(TEXTO, ')', '');
  TEXTO = REPLACE(TEXTO, '/', '');
  RETURN TEXTO;
END^

CREATE OR ALTER FUNCTION DIGITOS_BUSCA (TEXTO VARCHAR(200) CHARACTER SET UTF8)
RETURNS VARCHAR(200) CHARACTER SET UTF8
AS
DECLARE I INTEGER = 1;
DECLARE N INTEGER;
DECLARE C CHAR(1) CHARACTER SET UTF8;
DECLARE R VARCHAR(200) CHARACTER SET UTF8 = '';
BEGIN
  N = COALESCE(CHAR_LENGTH(TEXTO), 0);
  WHILE (I <= N) DO
  BEGIN
    C = SUBSTRING(TEXTO FROM I FOR 1);
    IF (C BETWEEN '0' AND '9') THEN R = R || C;
    I = I + 1;
  END
  RETURN R;
END^

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'PACIENTES_BUSCA')) THEN
    EXECUTE STATEMENT
      'CREATE TABLE PACIENTES_BUSCA (
         CODPACIENTE INTEGER NOT NULL,
         NOME        VARCHAR(200) CHARACTER SET NONE,
         FONES       VARCHAR(100) CHARACTER SET NONE,
         DATANASC    DATE,
         CONSTRAINT PK_PACIENTES_BUSCA PRIMARY KEY (CODPACIENTE))';
END^

COMMIT^

CREATE OR ALTER TRIGGER PACIENTES_BUSCA_GRAVA FOR PACIENTES
ACTIVE AFTER INSERT OR UPDATE POSITION 0
AS
BEGIN
  IF (UPDATING AND OLD.CODPACIENTE IS DISTINCT FROM NEW.CODPACIENTE) THEN
    DELETE FROM PACIENTES_BUSCA WHERE CODPACIENTE = OLD.CODPACIENTE;
  UPDATE OR INSERT INTO PACIENTES_BUSCA (CODPACIENTE, NOME, FONES, DATANASC)
  VALUES (NEW.CODPACIENTE, CHAVE_BUSCA(NEW.NOME),
          DIGITOS_BUSCA(NEW.FONE) || ' ' || DIGITOS_BUSCA(NEW.CELULAR), NEW.DATANASC)
  MATCHING (CODPACIENTE);
END^

CREATE OR ALTER TRIGGER PACIENTES_BUSCA_APAGA FOR PACIENTES
ACTIVE AFTER DELETE POSITION 0
AS
BEGIN
  DELETE FROM PACIENTES_BUSCA WHERE CODPACIENTE = OLD.CODPACIENTE;
END^

CREATE OR ALTER PROCEDURE BUSCA_PACIENTES (TEXTO VARCHAR(200) CHARACTER SET UTF8,
                                           BRANCOS SMALLINT = 1)
RETURNS (CODPACIENTE INTEGER)
AS
DECLARE PADRAO VARCHAR(840) CHARACTER SET NONE;
DECLARE DIGITOS VARCHAR(200) CHARACTER SET UTF8;
DECLARE FONES VARCHAR(210) CHARACTER SET NONE = NULL;
DECLARE NASC DATE = NULL;
BEGIN
  -- BRANCOS = 1: blanks stand for any text (the booking search); 0: they
  -- are blanks (the patients page).
  PADRAO = CHAVE_BUSCA(TEXTO);
  IF (BRANCOS = 1) THEN PADRAO = REPLACE(PADRAO, ' ', '%');
  PADRAO = '%' || PADRAO || '%';
  DIGITOS = DIGITOS_BUSCA(TEXTO);
  -- Digits with punctuation only: a phone number however it is written.
  IF (CHAR_LENGTH(DIGITOS) >= 3 AND
      CHAR_LENGTH(REPLACE(CHAVE_BUSCA(TEXTO), ' ', '')) = CHAR_LENGTH(DIGITOS)) THEN
    FONES = '%' || DIGITOS || '%';
  -- "dd/mm/aaaa": the birth date (a date that does not exist finds nobody).
  IF (TRIM(TEXTO) SIMILAR TO '[0-9]{2}/[0-9]{2}/[0-9]{4}') THEN
  BEGIN
    NASC = CAST(SUBSTRING(TRIM(TEXTO) FROM 7 FOR 4) || '-' || SUBSTRING(TRIM(TEXTO) FROM 4 FOR 2)
                || '-' || SUBSTRING(TRIM(TEXTO) FROM 1 FOR 2) AS DATE);
    WHEN ANY DO NASC = NULL;
  END
  FOR SELECT CODPACIENTE FROM PACIENTES_BUSCA
      WHERE NOME LIKE :PADRAO
         OR FONES LIKE :FONES
         OR DATANASC = :NASC
      INTO :CODPACIENTE
  DO SUSPEND;
END^

SET TERM ; ^

MERGE INTO PACIENTES_BUSCA B
USING (SELECT CODPACIENTE, NOME, FONE, CELULAR, DATANASC FROM PACIENTES) P
ON B.CODPACIENTE = P.CODPACIENTE
WHEN MATCHED THEN UPDATE SET
  NOME = CHAVE_BUSCA(P.NOME),
  FONES = DIGITOS_BUSCA(P.FONE) || ' ' || DIGITOS_BUSCA(P.CELULAR),
  DATANASC = P.DATANASC
WHEN NOT MATCHED THEN INSERT (CODPACIENTE, NOME, FONES, DATANASC)
  VALUES (P.CODPACIENTE, CHAVE_BUSCA(P.NOME),
          DIGITOS_BUSCA(P.FONE) || ' ' || DIGITOS_BUSCA(P.CELULAR), P.DATANASC);

DELETE FROM PACIENTES_BUSCA B
WHERE NOT EXISTS (SELECT 1 FROM PACIENTES P WHERE P.CODPACIENTE = B.CODPACIENTE);
