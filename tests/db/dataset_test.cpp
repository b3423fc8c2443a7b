// The dataset layer on a real embedded database: fetching, navigation,
// display texts, parameters, editing rules, generators, cached updates,
// transactions, master links and the database's errors.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "db/database.h"
#include "db/datasource.h"
#include "db/dataset.h"
#include "db/error.h"
#include "db/script.h"
#include "db/transaction.h"
#include "db/update_sql.h"
#include "rtl/error.h"
#include "test_database.h"

namespace {

// One connection with one read-committed, no-wait transaction.
struct Conn {
  // Db is declared before Tr, so the transaction is destroyed before the database it points at.
  db::TIBDatabase Db{"Db"};
  db::TIBTransaction Tr{"Tr"};
  // Database and transaction are wired to each other before Db.Open; the transaction itself starts
  // later, when the first dataset opens.
  explicit Conn(const testdb::TestDatabase& t) {
    Db.DatabaseName = t.Path();
    Db.Params.Add("user_name=" + t.User());
    Db.Params.Add("password=" + t.Password());
    Db.SetDefaultTransaction(&Tr);
    Tr.SetDefaultDatabase(&Db);
    Tr.Params.Add("read_committed");
    Tr.Params.Add("rec_version");
    Tr.Params.Add("nowait");
    Db.Open();
  }
  // Returns a query that is not yet opened. The caller owns it, and it uses the connection's
  // default transaction.
  std::unique_ptr<db::TIBQuery> Query(const std::string& sql, const char* name = "Q") {
    auto q = std::make_unique<db::TIBQuery>(name);
    q->SetDatabase(&Db);
    q->SQL.SetText(sql);
    return q;
  }
};

class DataSetTest : public ::testing::Test {
 protected:
  // One seeded database is shared by the whole suite. Tests that commit changes build their own
  // testdb::TestDatabase so that the shared one keeps its seed rows.
  static void SetUpTestSuite() { database_ = std::make_unique<testdb::TestDatabase>(); }
  static void TearDownTestSuite() { database_.reset(); }
  static std::unique_ptr<testdb::TestDatabase> database_;
};
std::unique_ptr<testdb::TestDatabase> DataSetTest::database_;

// A write set over CONVENIOS, as the session module builds them.
void ConveniosWriteSet(db::TIBUpdateSQL& up) {
  // ModifySQL and DeleteSQL find the row through :OLD_CODCONVENIO, so a post that changes the key
  // still updates the original row.
  up.InsertSQL.SetText(
      "INSERT INTO CONVENIOS (CODCONVENIO, DESCRICAO) VALUES (:CODCONVENIO, :DESCRICAO)");
  up.ModifySQL.SetText(
      "UPDATE CONVENIOS SET CODCONVENIO = :CODCONVENIO, DESCRICAO = :DESCRICAO WHERE CODCONVENIO = "
      ":OLD_CODCONVENIO");
  up.DeleteSQL.SetText("DELETE FROM CONVENIOS WHERE CODCONVENIO = :OLD_CODCONVENIO");
}

}  // namespace

TEST_F(DataSetTest, FetchesEverythingAndNavigates) {
  Conn c(*database_);
  auto q = c.Query("SELECT CODPACIENTE, NOME FROM PACIENTES ORDER BY CODPACIENTE");
  EXPECT_FALSE(q->Active());
  EXPECT_TRUE(q->Eof());
  q->Open();
  EXPECT_EQ(q->State(), db::dsBrowse);
  EXPECT_TRUE(c.Tr.Active());  // opening started the transaction
  // Open fetches every row at once, so RecordCount is already 3 before any navigation.
  EXPECT_EQ(q->RecordCount(), 3);
  EXPECT_TRUE(q->Bof());
  EXPECT_FALSE(q->Eof());
  EXPECT_EQ(q->RecNo(), 1);
  std::string names;
  for (q->First(); !q->Eof(); q->Next()) names += q->FieldByName("nome").AsString() + "|";
  EXPECT_EQ(names, "MARIA D'AVILA|JOÃO DA SILVA|ANA SOUZA|");
  EXPECT_EQ(q->RecNo(), 3);  // Next on the last row stays there
  q->Prior();
  EXPECT_EQ(q->RecNo(), 2);
  // MoveBy returns the rows actually moved. From row 2, +7 moves only 1 (to row 3) and sets Eof.
  EXPECT_EQ(q->MoveBy(7), 1);
  EXPECT_TRUE(q->Eof());
  // From row 3, -7 can move only 2 back, to row 1, and sets Bof.
  EXPECT_EQ(q->MoveBy(-7), -2);
  EXPECT_TRUE(q->Bof());
  q->Last();
  EXPECT_TRUE(q->Eof());
  EXPECT_EQ(q->FieldByName("CODPACIENTE").AsInteger(), 3);
  // Row access without moving.
  EXPECT_EQ(q->FieldByName("NOME").AsStringAt(2), "JOÃO DA SILVA");
  EXPECT_EQ(q->RecNo(), 3);
  // AsStringAt uses 1-based row numbers. Row 4 of a three-row result throws instead of returning
  // empty.
  EXPECT_THROW(q->FieldByName("NOME").AsStringAt(4), db::DataSetError);
  EXPECT_THROW(q->FieldByName("NAOEXISTE"), db::DataSetError);
  q->Open();  // opening an open dataset does nothing
  EXPECT_EQ(q->RecNo(), 3);
  q->Close();
  EXPECT_EQ(q->RecordCount(), 0);
  // A closed dataset still finds its field and reads it as empty text.
  EXPECT_EQ(q->FieldByName("NOME").AsString(), "");  // closed: empty
}

TEST_F(DataSetTest, DisplayTextsInBrazilianForms) {
  Conn c(*database_);
  auto q = c.Query(
      "SELECT H.HORA, H.SITUACAO, H.VALOR, A.DATA, M.VALORCONSULTA, H.CODPACIENTE, "
      "CAST('2024-03-05 07:08:09' AS TIMESTAMP) TS FROM HORASAGENDAMENTO H "
      "JOIN AGENDAMENTO A ON A.CODAGENDAMENTO = H.CODAGENDAMENTO JOIN MEDICOS M ON M.CODMEDICO = "
      "A.CODMEDICO "
      "ORDER BY H.CODHORAAGENDAMENTO");
  q->Open();
  // Times print as hh:mm:ss and dates as dd/mm/yyyy. A decimal whose value is whole prints without
  // a fraction, so 150 prints as "150".
  EXPECT_EQ(q->FieldByName("HORA").AsString(), "09:00:00");
  EXPECT_EQ(q->FieldByName("SITUACAO").AsString(), "MC");
  EXPECT_EQ(q->FieldByName("VALOR").AsString(), "150");
  EXPECT_EQ(q->FieldByName("DATA").AsString(), "15/01/2030");
  EXPECT_EQ(q->FieldByName("TS").AsString(), "05/03/2024 07:08:09");
  EXPECT_EQ(q->FieldByName("VALOR").DataType(), db::ftBCD);
  EXPECT_EQ(q->FieldByName("VALOR").Size(), 5);
  q->Next();
  // The second slot has no patient: the null integer and the null decimal both read as empty text.
  EXPECT_TRUE(q->FieldByName("CODPACIENTE").IsNull());
  EXPECT_EQ(q->FieldByName("CODPACIENTE").AsString(), "");
  EXPECT_EQ(q->FieldByName("VALOR").AsString(), "");
  auto m = c.Query("SELECT VALORCONSULTA FROM MEDICOS ORDER BY CODMEDICO");
  m->Open();
  m->Last();
  // A decimal prints with a comma. AsScaled(2) gives the value times 100, so 150.5 becomes 15050.
  EXPECT_EQ(m->Fields(0).AsString(), "150,5");
  EXPECT_EQ(m->Fields(0).AsScaled(2), 15050);
  EXPECT_DOUBLE_EQ(m->Fields(0).AsFloat(), 150.5);
}

TEST_F(DataSetTest, ParametersAreBoundByName) {
  Conn c(*database_);
  auto q =
      c.Query("SELECT CODPACIENTE FROM PACIENTES WHERE UPPER(NOME) LIKE :P ORDER BY CODPACIENTE");
  q->ParamByName("p").SetAsString("%D'AVILA%");  // an apostrophe is data, not SQL
  q->Open();
  ASSERT_EQ(q->RecordCount(), 1);
  EXPECT_EQ(q->Fields(0).AsInteger(), 1);
  // Unknown parameter names throw like unknown field names, with no silent empty parameter.
  EXPECT_THROW(q->ParamByName("NAOEXISTE"), db::DataSetError);

  auto byCode = c.Query("select * from PACIENTES\nWHERE CODPACIENTE=:CODPACIENTE");
  // Text bound to an integer parameter is converted only at Open. The failure carries a Portuguese
  // message and leaves the query closed, so binding a valid value and reopening works.
  byCode->ParamByName("CODPACIENTE").SetAsString("cod");  // page text that is not a number
  try {
    byCode->Open();
    FAIL();
  } catch (const rtl::Error& e) {
    EXPECT_STREQ(e.what(), "'cod' não é um número inteiro válido");
  }
  EXPECT_FALSE(byCode->Active());
  byCode->ParamByName("CODPACIENTE").SetAsString("3");
  byCode->Open();
  EXPECT_EQ(byCode->FieldByName("NOME").AsString(), "ANA SOUZA");
  // Text in a statement with ':' inside quotes is not a parameter.
  auto lit = c.Query("SELECT 'c:\\clinica:x' T FROM RDB$DATABASE");
  // Colons inside a quoted literal do not create parameters, and the literal comes back unchanged.
  EXPECT_EQ(lit->Params().Count(), 0);
  lit->Open();
  EXPECT_EQ(lit->Fields(0).AsString(), "c:\\clinica:x");
}

TEST_F(DataSetTest, EditingRules) {
  Conn c(*database_);
  db::TIBUpdateSQL up("UpConvenios");
  ConveniosWriteSet(up);
  // A condition that matches no row gives the column layout with zero rows.
  auto q = c.Query("SELECT * FROM CONVENIOS WHERE CODCONVENIO < 0");  // empty result
  q->CachedUpdates = true;
  q->SetUpdateObject(&up);
  // With a generator field, starting a new row fills CODCONVENIO from the named generator.
  q->GeneratorField = {"GEN_CONVENIOS_ID", "CODCONVENIO", 1};
  EXPECT_THROW(q->Edit(), db::DataSetError);  // closed
  q->Open();
  q->Edit();  // empty result: starts a new row
  EXPECT_EQ(q->State(), db::dsInsert);
  EXPECT_FALSE(q->FieldByName("CODCONVENIO").IsNull());  // key drawn at once
  // The drawn key alone does not mark the row modified, which is why the next Append can drop it.
  EXPECT_FALSE(q->Modified());                           // the key is not a change
  q->Edit();                                             // editing while inserting: nothing
  EXPECT_EQ(q->State(), db::dsInsert);
  q->Append();  // unchanged started row: dropped
  EXPECT_EQ(q->RecordCount(), 0);
  q->FieldByName("DESCRICAO").SetAsString("NOVO PLANO");
  EXPECT_TRUE(q->Modified());
  // Append posts a changed row before it starts the next one, so RecordCount counts the posted
  // row.
  q->Append();  // changed row: posted first
  EXPECT_EQ(q->RecordCount(), 1);
  EXPECT_EQ(q->State(), db::dsInsert);
  q->Cancel();
  EXPECT_EQ(q->State(), db::dsBrowse);
  EXPECT_EQ(q->FieldByName("DESCRICAO").AsString(), "NOVO PLANO");
  EXPECT_TRUE(q->UpdatesPending());  // cached, no handler applies it
  q->Edit();
  q->FieldByName("DESCRICAO").SetAsString("OUTRO");
  q->Close();  // discards the row being edited and the cache
  // Nothing reached the shared database, because the row only ever lived in the update cache.
  EXPECT_EQ(database_->Scalar("SELECT COUNT(*) FROM CONVENIOS WHERE DESCRICAO = 'NOVO PLANO'"), 0);
  q->Open();
  EXPECT_THROW(q->Post(), db::DataSetError);  // browsing: nothing to post
  // Setting a field outside edit or insert state throws; the dataset does not start an edit
  // implicitly.
  EXPECT_THROW(q->FieldByName("DESCRICAO").SetAsString("X"), db::DataSetError);
}

TEST_F(DataSetTest, FieldSettersConvertAndCheck) {
  Conn c(*database_);
  auto q = c.Query("SELECT * FROM PACIENTES WHERE CODPACIENTE = 1");
  q->CachedUpdates = true;
  q->Open();
  q->Edit();
  auto& nome = q->FieldByName("NOME");
  try {
    // One character over the 50-character column limit is refused with a message naming the field
    // and both counts.
    nome.SetAsString(std::string(51, 'A'));
    FAIL();
  } catch (const rtl::Error& e) {
    EXPECT_STREQ(e.what(), "O campo NOME aceita no máximo 50 caracteres (foram informados 51)");
  }
  // The limit counts characters, not bytes. 48 ASCII letters plus Ç and Ã make 50 characters,
  // which are 52 bytes in UTF-8.
  nome.SetAsString(std::string(48, 'A') + "ÇÃ");  // 50 characters, 52 bytes: fits
  EXPECT_EQ(nome.AsString().size(), 52u);
  // 31/02 is not a real date, while 29/02/2000 is valid because 2000 is a leap year.
  EXPECT_THROW(q->FieldByName("DATANASC").SetAsString("31/02/2000"), rtl::ConvertError);
  q->FieldByName("DATANASC").SetAsString("29/02/2000");
  EXPECT_EQ(q->FieldByName("DATANASC").AsString(), "29/02/2000");
  q->FieldByName("DATANASC").SetAsString("");  // empty text clears
  EXPECT_TRUE(q->FieldByName("DATANASC").IsNull());
  EXPECT_THROW(q->FieldByName("CODCIDADE").SetAsString("abc"), rtl::ConvertError);
  // A two-letter value for SEXO is refused with an rtl::Error.
  EXPECT_THROW(q->FieldByName("SEXO").SetAsString("FM"), rtl::Error);
  // Cancel drops every pending field change, so the shared patient row stays as seeded.
  q->Cancel();
}

TEST_F(DataSetTest, CachedUpdatesApplyThroughTheWriteSet) {
  // This test commits changes, so it uses a fresh database of its own.
  testdb::TestDatabase own;
  Conn c(own);
  db::TIBUpdateSQL up("UpConvenios");
  ConveniosWriteSet(up);
  auto q = c.Query("SELECT * FROM CONVENIOS ORDER BY DESCRICAO");
  q->CachedUpdates = true;
  q->SetUpdateObject(&up);
  q->GeneratorField = {"GEN_CONVENIOS_ID", "CODCONVENIO", 1};
  // Applying in AfterPost sends each posted row to the database at once, so the cache is empty
  // after Post.
  q->AfterPost = [](db::TIBQuery& ds) { ds.ApplyUpdates(); };
  q->Open();
  q->Append();
  const int key = q->FieldByName("CODCONVENIO").AsInteger();
  // On a fresh database with three seeded plans, the generator's next value is 4.
  EXPECT_EQ(key, 4);
  q->FieldByName("DESCRICAO").SetAsString("BRADESCO");
  q->Post();
  EXPECT_FALSE(q->UpdatesPending());
  EXPECT_EQ(q->RecNo(), 4);                                    // appended at the end, not sorted
  // own.Scalar reads through another connection, which does not see A's uncommitted insert until
  // the commit.
  EXPECT_EQ(own.Scalar("SELECT COUNT(*) FROM CONVENIOS"), 3);  // applied, not committed
  c.Tr.CommitRetaining();
  EXPECT_TRUE(q->Active());  // commit retaining keeps the rows
  EXPECT_EQ(q->RecNo(), 4);
  EXPECT_EQ(own.Scalar("SELECT COUNT(*) FROM CONVENIOS"), 4);
  // Modify with the key changed: the WHERE uses the old key.
  q->Edit();
  q->FieldByName("CODCONVENIO").SetAsInteger(40);
  q->FieldByName("DESCRICAO").SetAsString("BRADESCO SAÚDE");
  q->Post();
  c.Tr.CommitRetaining();
  EXPECT_EQ(own.Text("SELECT DESCRICAO FROM CONVENIOS WHERE CODCONVENIO = 40"), "BRADESCO SAÚDE");
  // The update found the row by its old key 4, so no row with key 4 remains.
  EXPECT_EQ(own.Scalar("SELECT COUNT(*) FROM CONVENIOS WHERE CODCONVENIO = 4"), 0);
  // An abandoned new row leaves a gap in the key sequence.
  q->Append();
  // Generator values are drawn when a row starts and are not given back on Cancel, so the next two
  // rows get 5 and then 6.
  EXPECT_EQ(q->FieldByName("CODCONVENIO").AsInteger(), 5);
  q->Cancel();
  q->Append();
  EXPECT_EQ(q->FieldByName("CODCONVENIO").AsInteger(), 6);
  q->Cancel();
  // Hard commit ends the transaction and closes its datasets.
  c.Tr.Commit();
  EXPECT_FALSE(q->Active());
  EXPECT_FALSE(c.Tr.Active());
}

TEST_F(DataSetTest, MissingGeneratorStartsNoRow) {
  Conn c(*database_);
  auto q = c.Query("SELECT * FROM CONVENIOS");
  q->CachedUpdates = true;
  q->GeneratorField = {"GEN_NAO_EXISTE", "CODCONVENIO", 1};
  q->Open();
  // A generator that does not exist fails inside the database, and the dataset stays in browse
  // state with no half-started row.
  EXPECT_THROW(q->Append(), db::DatabaseError);
  EXPECT_EQ(q->State(), db::dsBrowse);
  q->GeneratorField.Generator = "X; DROP TABLE CONVENIOS";
  // The generator name is checked as a name before any statement is built, so this is a dataset
  // error and the database never sees the text.
  EXPECT_THROW(q->Append(), db::DataSetError);  // never spliced into SQL
}

TEST_F(DataSetTest, CommittedRowIsVisibleToTheOtherConnectionsNextStatement) {
  testdb::TestDatabase own;
  // Two separate connections to the same database, each with its own read-committed transaction.
  Conn a(own), b(own);
  auto qb = b.Query("SELECT COUNT(*) FROM TIPOATENDIMENTO");
  qb->Open();
  EXPECT_EQ(qb->Fields(0).AsInteger(), 2);
  auto ins =
      a.Query("INSERT INTO TIPOATENDIMENTO (CODTIPOATENDIMENTO, DESCRICAO) VALUES (3, 'EXAME')");
  ins->ExecSQL();
  qb->Close();
  qb->Open();
  // Reopening B runs a new statement, yet A's insert stays invisible until A commits.
  EXPECT_EQ(qb->Fields(0).AsInteger(), 2);  // not committed yet
  a.Tr.CommitRetaining();
  qb->Close();
  qb->Open();
  EXPECT_EQ(qb->Fields(0).AsInteger(), 3);
}

// Both transactions are nowait, so B's update of the row A changed fails at once instead of
// blocking.
TEST_F(DataSetTest, LockConflictSurfacesAtOnceAndTheChangeStaysPending) {
  testdb::TestDatabase own;
  Conn a(own), b(own);
  db::TIBUpdateSQL upA("UpA"), upB("UpB");
  ConveniosWriteSet(upA);
  ConveniosWriteSet(upB);
  auto qa = a.Query("SELECT * FROM CONVENIOS WHERE CODCONVENIO = 1");
  auto qb = b.Query("SELECT * FROM CONVENIOS WHERE CODCONVENIO = 1");
  for (auto* q : {qa.get(), qb.get()}) {
    q->CachedUpdates = true;
    q->AfterPost = [](db::TIBQuery& ds) { ds.ApplyUpdates(); };
  }
  qa->SetUpdateObject(&upA);
  qb->SetUpdateObject(&upB);
  qa->Open();
  qb->Open();
  qa->Edit();
  qa->FieldByName("DESCRICAO").SetAsString("UNIMED A");
  qa->Post();  // applied in A's transaction, not committed
  qb->Edit();
  qb->FieldByName("DESCRICAO").SetAsString("UNIMED B");
  const auto start = std::chrono::steady_clock::now();
  try {
    qb->Post();
    FAIL() << "no conflict";
  } catch (const db::DatabaseError& e) {
    EXPECT_TRUE(e.IsLockConflict()) << e.what();
    EXPECT_NE(std::string(e.what()).find("conflict"), std::string::npos) << e.what();
  }
  // The 2 s bound shows that no lock wait took place.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));  // no waiting
  // A failed apply keeps the change in the cache with the edited value, so it can be applied again
  // once A's lock is gone.
  EXPECT_TRUE(qb->UpdatesPending());
  EXPECT_EQ(qb->FieldByName("DESCRICAO").AsString(), "UNIMED B");
  a.Tr.CommitRetaining();
  qb->ApplyUpdates();  // the pending change goes through now
  b.Tr.CommitRetaining();
  EXPECT_FALSE(qb->UpdatesPending());
  EXPECT_EQ(own.Text("SELECT DESCRICAO FROM CONVENIOS WHERE CODCONVENIO = 1"), "UNIMED B");
}

// Fields declared with AddField become the dataset's only fields; other columns of the result are
// left out.
TEST_F(DataSetTest, PersistentFieldsIgnoreExtraColumnsAndNameMissingOnes) {
  testdb::TestDatabase own;
  own.Exec("ALTER TABLE CIDADES ADD EXTRA VARCHAR(10)");
  Conn c(own);
  auto q = c.Query("select * from CIDADES\nORDER BY NOME");
  q->AddField("CODCIDADE", db::ftInteger);
  q->AddField("CODUF", db::ftInteger);
  q->AddField("NOME", db::ftString, 40);
  q->Open();
  EXPECT_EQ(q->RecordCount(), 2);
  EXPECT_EQ(q->FieldByName("NOME").AsString(), "NITERÓI");
  // The added EXTRA column has no declared field, so FindField returns null instead of throwing.
  EXPECT_EQ(q->FindField("EXTRA"), nullptr);

  auto missing = c.Query("select * from CIDADES", "QCidades");
  missing->AddField("CODCIDADE", db::ftInteger);
  missing->AddField("SIGLA", db::ftString, 2);
  try {
    missing->Open();
    FAIL();
  } catch (const db::DataSetError& e) {
    EXPECT_NE(std::string(e.what()).find("SIGLA"), std::string::npos) << e.what();
    // The error names the missing field by the dataset name followed by the field name, as in
    // "QCidadesSIGLA".
    EXPECT_NE(std::string(e.what()).find("QCidadesSIGLA"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(missing->Active());
  auto wrongType = c.Query("select * from CIDADES", "QCidades");
  wrongType->AddField("NOME", db::ftDate);
  // A declared type that does not match the column's type also fails at Open.
  EXPECT_THROW(wrongType->Open(), db::DataSetError);
  // A statement naming a missing column fails with the database's message naming it.
  auto bad = c.Query("SELECT NAOEXISTE FROM CIDADES");
  try {
    bad->Open();
    FAIL();
  } catch (const db::DatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("NAOEXISTE"), std::string::npos) << e.what();
  }
}

TEST_F(DataSetTest, DetailFollowsItsMaster) {
  Conn c(*database_);
  auto master = c.Query("SELECT * FROM AGENDAMENTO WHERE CODMEDICO = :M");
  db::TDataSource ds("DsMaster", master.get());
  // The detail's :CODAGENDAMENTO is filled from the master's field of the same name.
  auto detail = c.Query("SELECT * FROM SPAGENDA(:CODAGENDAMENTO)\nORDER BY HORA");
  detail->SetMasterSource(&ds);
  master->ParamByName("M").SetAsInteger(2);  // no day agenda
  master->Open();
  detail->Open();
  // Doctor 2 has no agenda, so the master is empty and the detail returns no rows.
  EXPECT_EQ(detail->RecordCount(), 0);
  master->Close();
  master->ParamByName("M").SetAsInteger(1);
  master->Open();  // reopening the master re-runs the detail
  ASSERT_EQ(detail->RecordCount(), 2);
  EXPECT_EQ(detail->FieldByName("NOME").AsString(), "MARIA D'AVILA");
  EXPECT_EQ(detail->FieldByName("CONVENIO").AsString(), "UNIMED");
  EXPECT_EQ(detail->FieldByName("HORA").AsString(), "09:00:00");
  detail->Next();
  EXPECT_EQ(detail->FieldByName("NOME").AsString(), "");  // slot without patient
  EXPECT_TRUE(detail->FieldByName("OBS").IsNull());
  // Closing the master leaves the detail's rows as they were.
  master->Close();  // a closed master does nothing to the detail
  EXPECT_EQ(detail->RecordCount(), 2);
}

TEST_F(DataSetTest, CalculatedFieldsFollowTheRow) {
  Conn c(*database_);
  auto q = c.Query("SELECT * FROM PACIENTES ORDER BY CODPACIENTE");
  q->CachedUpdates = true;
  q->AddField("CODPACIENTE", db::ftInteger);
  q->AddField("DATANASC", db::ftDate);
  auto& year = q->AddCalcField("ANO", db::ftInteger);
  auto& nasc = q->FieldByName("DATANASC");
  // The handler runs for each row and after each field change. It leaves ANO null when the birth
  // date is null.
  q->OnCalcFields = [&](db::TIBQuery&) {
    if (nasc.IsNull()) return;
    int y, m, d;
    rtl::DecodeDate(nasc.AsDateTime(), y, m, d);
    year.SetAsInteger(y);
  };
  q->Open();
  EXPECT_EQ(year.AsInteger(), 1980);
  // Row 2 has no birth date, so the handler returns early and ANO reads as empty text even through
  // AsStringAt.
  EXPECT_EQ(year.AsStringAt(2), "");
  EXPECT_EQ(year.AsStringAt(3), "2001");
  q->Edit();
  nasc.SetAsString("01/01/1999");
  EXPECT_EQ(year.AsInteger(), 1999);  // recomputed when a field changes
  nasc.Clear();
  EXPECT_TRUE(year.IsNull());
  // Calculated fields accept values only from inside OnCalcFields; setting one from outside
  // throws.
  EXPECT_THROW(year.SetAsInteger(5), db::DataSetError);  // only the handler sets it
  q->Cancel();
}

TEST(Script, SplitsOnTerminatorsAndSetTerm) {
  // Terminators inside comments and quoted literals do not split. SET TERM switches the terminator
  // to "^" and back and is itself dropped, which leaves four statements without their terminators.
  const auto parts = db::SplitScript(
      "CREATE TABLE A (X INTEGER); -- comment; here\n/* a; b */ INSERT INTO A VALUES (';');\n"
      "SET TERM ^ ;\nCREATE PROCEDURE P AS BEGIN EXIT; END^\nSET TERM ; ^\nCOMMIT;");
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[0], "CREATE TABLE A (X INTEGER)");
  EXPECT_EQ(parts[1], "INSERT INTO A VALUES (';')");
  EXPECT_EQ(parts[2], "CREATE PROCEDURE P AS BEGIN EXIT; END");
  EXPECT_EQ(parts[3], "COMMIT");
}
