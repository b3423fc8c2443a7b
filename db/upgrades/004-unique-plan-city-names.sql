/* Plan and city names unique regardless of case, accents and punctuation.

   A new plan (CONVENIOS.DESCRICAO) or city (CIDADES.NOME) whose search key
   (CHAVE_BUSCA, made by step 002) is that of another row is refused with
   an error naming the row already there, whoever writes. Databases that
   already hold such pairs keep them: a row is checked only when it is
   inserted or its name's key changes, so the existing rows can still be
   updated otherwise and are never removed.

   Idempotent: the exception and the triggers are created or altered. */

CREATE OR ALTER EXCEPTION NOME_JA_CADASTRADO 'Nome já cadastrado';

SET TERM ^ ;

CREATE OR ALTER TRIGGER CONVENIOS_NOME_UNICO FOR CONVENIOS
ACTIVE BEFORE INSERT OR UPDATE POSITION 0
AS
DECLARE EXISTENTE VARCHAR(30) CHARACTER SET UTF8;
BEGIN
  IF (INSERTING OR CHAVE_BUSCA(NEW.DESCRICAO) IS DISTINCT FROM CHAVE_BUSCA(OLD.DESCRICAO)) THEN
  BEGIN
    EXISTENTE = NULL;
    SELECT FIRST 1 DESCRICAO FROM CONVENIOS
      WHERE CODCONVENIO IS DISTINCT FROM NEW.CODCONVENIO
        AND CHAVE_BUSCA(DESCRICAO) = CHAVE_BUSCA(NEW.DESCRICAO)
      INTO :EXISTENTE;
    IF (ROW_COUNT > 0) THEN
      EXCEPTION NOME_JA_CADASTRADO 'O convênio "' || EXISTENTE || '" já está cadastrado.';
  END
END^

CREATE OR ALTER TRIGGER CIDADES_NOME_UNICO FOR CIDADES
ACTIVE BEFORE INSERT OR UPDATE POSITION 0
AS
DECLARE EXISTENTE VARCHAR(40) CHARACTER SET UTF8;
BEGIN
  IF (INSERTING OR CHAVE_BUSCA(NEW.NOME) IS DISTINCT FROM CHAVE_BUSCA(OLD.NOME)) THEN
  BEGIN
    EXISTENTE = NULL;
    SELECT FIRST 1 NOME FROM CIDADES
      WHERE CODCIDADE IS DISTINCT FROM NEW.CODCIDADE
        AND CHAVE_BUSCA(NOME) = CHAVE_BUSCA(NEW.NOME)
      INTO :EXISTENTE;
    IF (ROW_COUNT > 0) THEN
      EXCEPTION NOME_JA_CADASTRADO 'A cidade "' || EXISTENTE || '" já está cadastrada.';
  END
END^

SET TERM ; ^
