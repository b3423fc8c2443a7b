// The upgrade step 004-unique-plan-city-names on an older database that
// already holds plans and cities differing only in case or accents: they are
// kept and can still be updated; a new name with another's key is refused by
// the database, naming the one registered; the step runs twice.
#include <gtest/gtest.h>

#include <string>

#include "clinic_db_setup.h"
#include "test_database.h"

namespace {

// The error text of a statement the database refuses ("" when it runs).
std::string Refusal(testdb::TestDatabase& database, const std::string& sql) {
  try {
    database.Exec(sql);
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

TEST(UniquePlanAndCityNames, OldDatabaseWithDuplicatesTwice) {
  testdb::TestDatabase database;
  for (const char* sql : {"DROP TRIGGER CONVENIOS_NOME_UNICO", "DROP TRIGGER CIDADES_NOME_UNICO",
                          "DROP EXCEPTION NOME_JA_CADASTRADO"})
    database.Exec(sql);
  // Pairs an older version let in.
  database.Exec("INSERT INTO CONVENIOS (CODCONVENIO, DESCRICAO) VALUES (10, 'Amil')");
  database.Exec("INSERT INTO CIDADES (CODCIDADE, CODUF, NOME) VALUES (10, 1, 'Niteroi')");
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    clinic_setup::UpgradeClinicDatabase(database.Path(), database.User(), database.Password());
    EXPECT_EQ(database.Scalar("SELECT COUNT(*) FROM CONVENIOS"), 4);
    EXPECT_EQ(database.Scalar("SELECT COUNT(*) FROM CIDADES"), 3);
  }
  // The old pairs stay usable.
  EXPECT_EQ(Refusal(database, "UPDATE CIDADES SET CODUF = 2 WHERE CODCIDADE = 10"), "");
  EXPECT_EQ(Refusal(database, "UPDATE CONVENIOS SET DESCRICAO = 'AMIL' WHERE CODCONVENIO = 2"), "");

  struct Case {
    std::string sql, message;  // message "": accepted
  };
  const Case cases[] = {
      {"INSERT INTO CONVENIOS (CODCONVENIO, DESCRICAO) VALUES (20, 'amíl')", "já está cadastrado"},
      {"INSERT INTO CONVENIOS (CODCONVENIO, DESCRICAO) VALUES (21, 'U.N.I.M.E.D')",
       "O convênio \"UNIMED\" já está cadastrado."},
      {"UPDATE CONVENIOS SET DESCRICAO = 'particular' WHERE CODCONVENIO = 1",
       "O convênio \"PARTICULAR\" já está cadastrado."},
      {"INSERT INTO CIDADES (CODCIDADE, NOME) VALUES (20, 'são paulo')",
       "A cidade \"SÃO PAULO\" já está cadastrada."},
      {"INSERT INTO CONVENIOS (CODCONVENIO, DESCRICAO) VALUES (22, 'GOLDEN CROSS')", ""},
      {"INSERT INTO CIDADES (CODCIDADE, NOME) VALUES (21, 'CAMPINAS')", ""},
      {"UPDATE CONVENIOS SET DESCRICAO = 'Unimed' WHERE CODCONVENIO = 1", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    const std::string refusal = Refusal(database, c.sql);
    if (c.message.empty()) {
      EXPECT_EQ(refusal, "");
    } else {
      EXPECT_NE(refusal.find(c.message), std::string::npos) << refusal;
    }
  }
  EXPECT_EQ(database.Scalar("SELECT COUNT(*) FROM CONVENIOS"), 5);
  EXPECT_EQ(database.Scalar("SELECT COUNT(*) FROM CIDADES"), 4);
}

}  // namespace
