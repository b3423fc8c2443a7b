/* The appointment's life at the front desk: its observations, where it
   stands, and the overbookings made on purpose.

   New columns of HORASAGENDAMENTO (the seed's columns keep their meaning):
     OBS         the observations typed at booking
     ESTADO      marcada (booked), chegou (arrived: HORACHEGADA), atendimento
                 (in consultation: HORAINICIO), finalizada (done: HORAFIM),
                 faltou (missed) or desmarcada (cancelled: the row stays for
                 the history and its time is free again). Rows booked before
                 this step are "marcada".
     HORAFIM     when the consultation was finished
     ESTADOEM    when ESTADO last changed (the cancel's moment, for one)
     ENCAIXE     1 for an appointment booked on purpose over another live one
                 of the same doctor (the receptionist confirmed the warning)

   SPAGENDA (the day list) returns the observations in OBS, as its result
   column always promised, plus ESTADO and HORACHEGADA after its nine
   columns.

   Idempotent: each column is added only when missing, the constraint only
   when missing, the procedure is created or altered, and filling ESTADO
   touches only the rows where it is empty. */

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                   WHERE RDB$RELATION_NAME = 'HORASAGENDAMENTO' AND RDB$FIELD_NAME = 'OBS')) THEN
    EXECUTE STATEMENT 'ALTER TABLE HORASAGENDAMENTO ADD OBS BLOB SUB_TYPE TEXT';
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                   WHERE RDB$RELATION_NAME = 'HORASAGENDAMENTO' AND RDB$FIELD_NAME = 'ESTADO')) THEN
    EXECUTE STATEMENT 'ALTER TABLE HORASAGENDAMENTO ADD ESTADO VARCHAR(12) DEFAULT ''marcada''';
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                   WHERE RDB$RELATION_NAME = 'HORASAGENDAMENTO' AND RDB$FIELD_NAME = 'HORAFIM')) THEN
    EXECUTE STATEMENT 'ALTER TABLE HORASAGENDAMENTO ADD HORAFIM TIME';
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                   WHERE RDB$RELATION_NAME = 'HORASAGENDAMENTO' AND RDB$FIELD_NAME = 'ESTADOEM')) THEN
    EXECUTE STATEMENT 'ALTER TABLE HORASAGENDAMENTO ADD ESTADOEM TIMESTAMP';
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                   WHERE RDB$RELATION_NAME = 'HORASAGENDAMENTO' AND RDB$FIELD_NAME = 'ENCAIXE')) THEN
    EXECUTE STATEMENT 'ALTER TABLE HORASAGENDAMENTO ADD ENCAIXE SMALLINT';
END^

COMMIT^

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_CONSTRAINTS
                   WHERE RDB$CONSTRAINT_NAME = 'CK_HORASAGENDAMENTO_ESTADO')) THEN
    EXECUTE STATEMENT
      'ALTER TABLE HORASAGENDAMENTO ADD CONSTRAINT CK_HORASAGENDAMENTO_ESTADO CHECK
         (ESTADO IS NULL OR ESTADO IN (''marcada'', ''chegou'', ''atendimento'', ''finalizada'',
                                       ''faltou'', ''desmarcada''))';
END^

COMMIT^

CREATE OR ALTER PROCEDURE SPAGENDA (CODAGENDAMENTO INTEGER)
RETURNS (
    HORA                TIME,
    CODHORAAGENDAMENTO  INTEGER,
    CODPACIENTE         INTEGER,
    NOME                VARCHAR(70),
    FONE                VARCHAR(20),
    SITUACAO            CHAR(2),
    CONVENIO            VARCHAR(30),
    TIPO                VARCHAR(30),
    OBS                 BLOB SUB_TYPE TEXT,
    ESTADO              VARCHAR(12),
    HORACHEGADA         TIME
)
AS
BEGIN
    FOR SELECT H.HORA, H.CODHORAAGENDAMENTO, H.CODPACIENTE, P.NOME, P.FONE, H.SITUACAO,
               C.DESCRICAO, T.DESCRICAO, H.OBS, COALESCE(H.ESTADO, 'marcada'), H.HORACHEGADA
          FROM HORASAGENDAMENTO H
          LEFT JOIN PACIENTES P ON P.CODPACIENTE = H.CODPACIENTE
          LEFT JOIN CONVENIOS C ON C.CODCONVENIO = H.CODCONVENIO
          LEFT JOIN TIPOATENDIMENTO T ON T.CODTIPOATENDIMENTO = H.CODTIPOATENDIMENTO
         WHERE H.CODAGENDAMENTO = :CODAGENDAMENTO
          INTO :HORA, :CODHORAAGENDAMENTO, :CODPACIENTE, :NOME, :FONE, :SITUACAO, :CONVENIO, :TIPO,
               :OBS, :ESTADO, :HORACHEGADA
    DO
        SUSPEND;
END^

SET TERM ; ^

UPDATE HORASAGENDAMENTO SET ESTADO = 'marcada' WHERE ESTADO IS NULL;
