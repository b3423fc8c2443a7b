/* Patient search by indexed words: a narrow search answers without reading
   the whole search table.

   Every word of a name's search key (PACIENTES_BUSCA.NOME, step 002) is
   given a code in the vocabulary PALAVRAS_BUSCA, which holds each word with
   all its endings (SUFIXO from the word's INICIO-th byte; INICIO 1 is the
   whole word), indexed: the words containing a typed word are those with
   an ending that starts with it. Each word is there once (a word written
   at the same moment by two connections may get two codes, which only
   costs an extra code in the searches' lists). The codes of the
   first six words are kept in the search table's PALAVRA1..PALAVRA6, each
   indexed; MAISPALAVRAS is 1 for a name of more than six words.
   DATANASC is indexed too (the "dd/mm/aaaa" search and the duplicate check
   at registration).

   BUSCA_PACIENTES(texto, brancos) gives the codes of the patients whose key
   contains the typed text's key, with blanks as "%" when brancos is 1 (the
   same patterns the plain UPPER(NOME) LIKE searches used, so everything
   they found is still found), whose phone digits contain the typed digits
   (a text of digits and punctuation only, at least 3 digits), or whose
   birth date is the typed "dd/mm/aaaa".

   For the names it looks up, for each typed word (the first four that
   narrow), the vocabulary words that contain it, through the endings'
   index. A name that
   matches has, for each typed word, one of those words in PALAVRA1..6 (a
   typed word lies within one word of the key), or more than six words. The
   engine intersects those index lists before it reads any row, and the
   rows found are then matched against the whole typed text as before. A
   typed word that no word of any name contains finds no name at once. A
   typed word found in more than 60 vocabulary words (one or two letters,
   usually) narrows little and is only matched on the rows; a text made of
   such words alone reads the table as step 002 did, and then finds many
   names quickly. Phone digits are matched on the table as before, and a
   "dd/mm/aaaa" through the birth date's index only (step 002 also read it
   as phone digits, reading every row for it).

   A trigger on PACIENTES_BUSCA keeps the word codes in step with NOME,
   whoever writes it.

   Idempotent: the vocabulary table, its sequence, the columns and the
   indexes are created only when missing, triggers and procedures are
   created or altered, and only rows whose words are missing are filled. */

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'PALAVRAS_BUSCA')) THEN
    EXECUTE STATEMENT
      'CREATE TABLE PALAVRAS_BUSCA (
         CODPALAVRA INTEGER NOT NULL,
         INICIO     SMALLINT NOT NULL,
         SUFIXO     VARCHAR(200) CHARACTER SET NONE NOT NULL,
         CONSTRAINT PK_PALAVRAS_BUSCA PRIMARY KEY (CODPALAVRA, INICIO))';
  IF (NOT EXISTS (SELECT 1 FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'GEN_PALAVRAS_BUSCA')) THEN
    EXECUTE STATEMENT 'CREATE SEQUENCE GEN_PALAVRAS_BUSCA';
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                   WHERE RDB$RELATION_NAME = 'PACIENTES_BUSCA' AND RDB$FIELD_NAME = 'PALAVRA1')) THEN
    EXECUTE STATEMENT
      'ALTER TABLE PACIENTES_BUSCA
         ADD PALAVRA1 INTEGER, ADD PALAVRA2 INTEGER, ADD PALAVRA3 INTEGER,
         ADD PALAVRA4 INTEGER, ADD PALAVRA5 INTEGER, ADD PALAVRA6 INTEGER,
         ADD MAISPALAVRAS SMALLINT';
END^

COMMIT^

EXECUTE BLOCK AS
DECLARE NOMEINDICE VARCHAR(63);
DECLARE TABELA VARCHAR(63);
DECLARE COLUNA VARCHAR(63);
BEGIN
  FOR SELECT NOMEINDICE, TABELA, COLUNA FROM (
        SELECT 'IX_PALAVRAS_BUSCA_SUFIXO' AS NOMEINDICE, 'PALAVRAS_BUSCA' AS TABELA,
               'SUFIXO' AS COLUNA FROM RDB$DATABASE
        UNION ALL SELECT 'IX_PACIENTES_BUSCA_PALAVRA1', 'PACIENTES_BUSCA', 'PALAVRA1' FROM RDB$DATABASE
        UNION ALL SELECT 'IX_PACIENTES_BUSCA_PALAVRA2', 'PACIENTES_BUSCA', 'PALAVRA2' FROM RDB$DATABASE
        UNION ALL SELECT 'IX_PACIENTES_BUSCA_PALAVRA3', 'PACIENTES_BUSCA', 'PALAVRA3' FROM RDB$DATABASE
        UNION ALL SELECT 'IX_PACIENTES_BUSCA_PALAVRA4', 'PACIENTES_BUSCA', 'PALAVRA4' FROM RDB$DATABASE
        UNION ALL SELECT 'IX_PACIENTES_BUSCA_PALAVRA5', 'PACIENTES_BUSCA', 'PALAVRA5' FROM RDB$DATABASE
        UNION ALL SELECT 'IX_PACIENTES_BUSCA_PALAVRA6', 'PACIENTES_BUSCA', 'PALAVRA6' FROM RDB$DATABASE
        UNION ALL SELECT 'IX_PACIENTES_BUSCA_MAIS', 'PACIENTES_BUSCA', 'MAISPALAVRAS' FROM RDB$DATABASE
        UNION ALL SELECT 'IX_PACIENTES_BUSCA_NASC', 'PACIENTES_BUSCA', 'DATANASC' FROM RDB$DATABASE)
      INTO :NOMEINDICE, :TABELA, :COLUNA
  DO
    IF (NOT EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = :NOMEINDICE)) THEN
      EXECUTE STATEMENT 'CREATE INDEX ' || NOMEINDICE || ' ON ' || TABELA || ' (' || COLUNA || ')';
END^

COMMIT^

-- The words of a search key, in order: the texts between blanks.
CREATE OR ALTER PROCEDURE PALAVRAS_DA_CHAVE (CHAVE VARCHAR(840) CHARACTER SET NONE)
RETURNS (PALAVRA VARCHAR(840) CHARACTER SET NONE)
AS
DECLARE P INTEGER;
BEGIN
  CHAVE = TRIM(CHAVE);
  WHILE (CHAVE <> '') DO
  BEGIN
    P = POSITION(' ' IN CHAVE);
    IF (P = 0) THEN P = CHAR_LENGTH(CHAVE) + 1;
    PALAVRA = SUBSTRING(CHAVE FROM 1 FOR P - 1);
    IF (PALAVRA <> '') THEN SUSPEND;
    CHAVE = SUBSTRING(CHAVE FROM P + 1);
  END
END^

-- The word's code in the vocabulary, added with its endings when the word
-- is new.
CREATE OR ALTER PROCEDURE CODIGO_PALAVRA (PALAVRA VARCHAR(200) CHARACTER SET NONE)
RETURNS (CODPALAVRA INTEGER)
AS
DECLARE INICIO INTEGER = 1;
BEGIN
  CODPALAVRA = NULL;
  SELECT FIRST 1 CODPALAVRA FROM PALAVRAS_BUSCA WHERE SUFIXO = :PALAVRA AND INICIO = 1
    INTO :CODPALAVRA;
  IF (CODPALAVRA IS NULL) THEN
  BEGIN
    CODPALAVRA = GEN_ID(GEN_PALAVRAS_BUSCA, 1);
    WHILE (INICIO <= OCTET_LENGTH(PALAVRA)) DO
    BEGIN
      INSERT INTO PALAVRAS_BUSCA (CODPALAVRA, INICIO, SUFIXO)
      VALUES (:CODPALAVRA, :INICIO, SUBSTRING(:PALAVRA FROM :INICIO));
      INICIO = INICIO + 1;
    END
  END
END^

CREATE OR ALTER TRIGGER PACIENTES_BUSCA_PALAVRAS FOR PACIENTES_BUSCA
ACTIVE BEFORE INSERT OR UPDATE POSITION 0
AS
DECLARE I INTEGER = 0;
DECLARE PALAVRA VARCHAR(840) CHARACTER SET NONE;
DECLARE CODIGO INTEGER;
BEGIN
  -- Rows whose name did not change keep their codes (the patient's phone or
  -- birth date changed); rows without codes get them (the upgrade's fill).
  IF (INSERTING OR NEW.NOME IS DISTINCT FROM OLD.NOME OR NEW.PALAVRA1 IS NULL) THEN
  BEGIN
    NEW.PALAVRA1 = NULL;
    NEW.PALAVRA2 = NULL;
    NEW.PALAVRA3 = NULL;
    NEW.PALAVRA4 = NULL;
    NEW.PALAVRA5 = NULL;
    NEW.PALAVRA6 = NULL;
    NEW.MAISPALAVRAS = NULL;
    FOR SELECT PALAVRA FROM PALAVRAS_DA_CHAVE(NEW.NOME) INTO :PALAVRA DO
    BEGIN
      -- Every word is in the vocabulary (a typed word found in none finds
      -- nobody); the row keeps the codes of the first six.
      I = I + 1;
      EXECUTE PROCEDURE CODIGO_PALAVRA(:PALAVRA) RETURNING_VALUES :CODIGO;
      IF (I = 1) THEN NEW.PALAVRA1 = CODIGO;
      ELSE IF (I = 2) THEN NEW.PALAVRA2 = CODIGO;
      ELSE IF (I = 3) THEN NEW.PALAVRA3 = CODIGO;
      ELSE IF (I = 4) THEN NEW.PALAVRA4 = CODIGO;
      ELSE IF (I = 5) THEN NEW.PALAVRA5 = CODIGO;
      ELSE IF (I = 6) THEN NEW.PALAVRA6 = CODIGO;
      ELSE NEW.MAISPALAVRAS = 1;
    END
  END
END^

CREATE OR ALTER PROCEDURE BUSCA_PACIENTES (TEXTO VARCHAR(200) CHARACTER SET UTF8,
                                           BRANCOS SMALLINT = 1)
RETURNS (CODPACIENTE INTEGER)
AS
DECLARE CHAVE VARCHAR(840) CHARACTER SET NONE;
DECLARE PADRAO VARCHAR(840) CHARACTER SET NONE;
DECLARE DIGITOS VARCHAR(200) CHARACTER SET UTF8;
DECLARE FONES VARCHAR(210) CHARACTER SET NONE = NULL;
DECLARE NASC DATE = NULL;
DECLARE PECA VARCHAR(840) CHARACTER SET NONE;
DECLARE CODIGO INTEGER;
DECLARE N INTEGER;
DECLARE LISTA VARCHAR(800) CHARACTER SET NONE;
DECLARE FILTRO VARCHAR(24000) CHARACTER SET NONE = '';
DECLARE PLANO VARCHAR(2000) CHARACTER SET NONE = '';
DECLARE FILTROS INTEGER = 0;
DECLARE NENHUM SMALLINT = 0;
DECLARE NOMEACHADO VARCHAR(200) CHARACTER SET NONE;
BEGIN
  -- BRANCOS = 1: blanks stand for any text (the booking search); 0: they
  -- are blanks (the patients page).
  CHAVE = CHAVE_BUSCA(TEXTO);
  PADRAO = CHAVE;
  IF (BRANCOS = 1) THEN PADRAO = REPLACE(PADRAO, ' ', '%');
  PADRAO = '%' || PADRAO || '%';
  DIGITOS = DIGITOS_BUSCA(TEXTO);
  -- "dd/mm/aaaa": the birth date (a date that does not exist finds nobody).
  IF (TRIM(TEXTO) SIMILAR TO '[0-9]{2}/[0-9]{2}/[0-9]{4}') THEN
  BEGIN
    NASC = CAST(SUBSTRING(TRIM(TEXTO) FROM 7 FOR 4) || '-' || SUBSTRING(TRIM(TEXTO) FROM 4 FOR 2)
                || '-' || SUBSTRING(TRIM(TEXTO) FROM 1 FOR 2) AS DATE);
    WHEN ANY DO NASC = NULL;
  END
  -- Other digits with punctuation only: a phone number however it is
  -- written (a date is not read as a phone: that would read every row).
  ELSE IF (CHAR_LENGTH(DIGITOS) >= 3 AND
           CHAR_LENGTH(REPLACE(CHAVE_BUSCA(TEXTO), ' ', '')) = CHAR_LENGTH(DIGITOS)) THEN
    FONES = '%' || DIGITOS || '%';

  -- Names: for each typed word (up to four that narrow), the codes of the
  -- vocabulary words containing it. Words with LIKE wildcards in them may
  -- span blanks: they are only matched on the rows.
  FOR SELECT PALAVRA FROM PALAVRAS_DA_CHAVE(:CHAVE) INTO :PECA DO
  BEGIN
    IF (NENHUM = 0 AND FILTROS < 4 AND POSITION('%' IN PECA) = 0 AND POSITION('_' IN PECA) = 0) THEN
    BEGIN
      N = 0;
      LISTA = '';
      FOR SELECT CODPALAVRA FROM PALAVRAS_BUSCA WHERE SUFIXO STARTING WITH :PECA
          INTO :CODIGO DO
      BEGIN
        N = N + 1;
        IF (N > 60) THEN LEAVE;
        LISTA = LISTA || IIF(N > 1, ',', '') || CODIGO;
      END
      IF (N = 0) THEN
        NENHUM = 1;
      ELSE IF (N <= 60) THEN
      BEGIN
        FILTRO = FILTRO || IIF(FILTROS > 0, ' AND ', '') ||
                 '(PALAVRA1 IN (' || LISTA || ') OR PALAVRA2 IN (' || LISTA ||
                 ') OR PALAVRA3 IN (' || LISTA || ') OR PALAVRA4 IN (' || LISTA ||
                 ') OR PALAVRA5 IN (' || LISTA || ') OR PALAVRA6 IN (' || LISTA ||
                 ') OR MAISPALAVRAS = 1)';
        PLANO = PLANO || IIF(FILTROS > 0, ', ', '') ||
                'IX_PACIENTES_BUSCA_PALAVRA1, IX_PACIENTES_BUSCA_PALAVRA2, ' ||
                'IX_PACIENTES_BUSCA_PALAVRA3, IX_PACIENTES_BUSCA_PALAVRA4, ' ||
                'IX_PACIENTES_BUSCA_PALAVRA5, IX_PACIENTES_BUSCA_PALAVRA6, IX_PACIENTES_BUSCA_MAIS';
        FILTROS = FILTROS + 1;
      END
    END
  END
  IF (NENHUM = 0) THEN
  BEGIN
    IF (FILTROS = 0) THEN
      FOR SELECT CODPACIENTE FROM PACIENTES_BUSCA WHERE NOME LIKE :PADRAO
          INTO :CODPACIENTE
      DO SUSPEND;
    ELSE
      -- The plan names every index of every typed word: the engine then
      -- intersects them all (left to itself it may read the rows of the
      -- first word and filter them, thousands of rows for a common name).
      FOR EXECUTE STATEMENT 'SELECT CODPACIENTE, NOME FROM PACIENTES_BUSCA WHERE ' || FILTRO ||
                            ' PLAN (PACIENTES_BUSCA INDEX (' || PLANO || '))'
          INTO :CODPACIENTE, :NOMEACHADO
      DO
        IF (NOMEACHADO LIKE PADRAO) THEN SUSPEND;
  END

  -- Phones and the birth date: patients whose name did not match already.
  IF (FONES IS NOT NULL) THEN
    FOR SELECT CODPACIENTE FROM PACIENTES_BUSCA
        WHERE FONES LIKE :FONES AND COALESCE(NOME, '') NOT LIKE :PADRAO
        INTO :CODPACIENTE
    DO SUSPEND;
  IF (NASC IS NOT NULL) THEN
    FOR SELECT CODPACIENTE FROM PACIENTES_BUSCA
        WHERE DATANASC = :NASC AND COALESCE(NOME, '') NOT LIKE :PADRAO
        INTO :CODPACIENTE
    DO SUSPEND;
END^

SET TERM ; ^

-- The words of the patients already there (rows with a name but no codes).
UPDATE PACIENTES_BUSCA SET NOME = NOME WHERE PALAVRA1 IS NULL AND TRIM(NOME) <> '';

COMMIT;

-- The new indexes' selectivity for the rows just filled.
SET STATISTICS INDEX IX_PACIENTES_BUSCA_PALAVRA1;
SET STATISTICS INDEX IX_PACIENTES_BUSCA_PALAVRA2;
SET STATISTICS INDEX IX_PACIENTES_BUSCA_PALAVRA3;
SET STATISTICS INDEX IX_PACIENTES_BUSCA_PALAVRA4;
SET STATISTICS INDEX IX_PACIENTES_BUSCA_PALAVRA5;
SET STATISTICS INDEX IX_PACIENTES_BUSCA_PALAVRA6;
SET STATISTICS INDEX IX_PACIENTES_BUSCA_MAIS;
SET STATISTICS INDEX IX_PACIENTES_BUSCA_NASC;
SET STATISTICS INDEX IX_PALAVRAS_BUSCA_SUFIXO;
