/* The days of the week the clinic works.

   New column of CONFIGURACOES (the seed's columns keep their meaning):
     DIASATENDIMENTO  seven characters, one per day of the week from Sunday
                      to Saturday: '1' the clinic works that day, '0' it is
                      closed. The agenda's calendar greys the closed days and
                      a booking on one asks for a confirmation. Rows made
                      before this step, and new rows, start from Monday to
                      Saturday ('0111111').

   Idempotent: the column and the constraint are added only when missing,
   and the default is written only where the column is empty. */

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                   WHERE RDB$RELATION_NAME = 'CONFIGURACOES'
                     AND RDB$FIELD_NAME = 'DIASATENDIMENTO')) THEN
    EXECUTE STATEMENT 'ALTER TABLE CONFIGURACOES ADD DIASATENDIMENTO CHAR(7) DEFAULT ''0111111''';
END^

COMMIT^

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_CONSTRAINTS
                   WHERE RDB$CONSTRAINT_NAME = 'CK_CONFIGURACOES_DIAS')) THEN
    EXECUTE STATEMENT
      'ALTER TABLE CONFIGURACOES ADD CONSTRAINT CK_CONFIGURACOES_DIAS CHECK
         (DIASATENDIMENTO IS NULL OR (DIASATENDIMENTO SIMILAR TO ''[01]{7}''
                                      AND DIASATENDIMENTO <> ''0000000''))';
END^

COMMIT^

UPDATE CONFIGURACOES SET DIASATENDIMENTO = '0111111' WHERE DIASATENDIMENTO IS NULL^

COMMIT^

SET TERM ; ^
