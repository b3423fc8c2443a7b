// The patient search (data::OpenPatientSearch, the upgrade step
// 002-patient-search that makes its table and triggers, and step
// 007-patient-search-words that indexes the names' words and makes the
// procedure), against a
// real database: typed texts against stored names, the plain LIKE search's
// results kept in their order, the search table following every write, and
// the steps run on an older database with patients (twice).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "clinic_db_setup.h"
#include "data/patient_search.h"
#include "data/UserSessionUnit.h"
#include "db/database.h"
#include "db/dataset.h"
#include "db/script.h"
#include "test_database.h"
#include "pages/agenda/agenda_scripts.h"
#include "pages/registry/registry_rows.h"
#include "rtl/strings.h"

namespace {

const std::vector<std::string> kPatients = {
    "INSERT INTO PACIENTES (CODPACIENTE, NOME, FONE, CELULAR, DATANASC) VALUES "
    "(10, 'JOÃO PEREIRA', '(11) 3456-7890', NULL, '1975-03-02')",
    "INSERT INTO PACIENTES (CODPACIENTE, NOME, FONE, CELULAR) VALUES "
    "(11, 'MARIA DA CONCEIÇÃO', NULL, '21 98765.4321')",
    "INSERT INTO PACIENTES (CODPACIENTE, NOME) VALUES (12, 'ANA SILVA')",
    "INSERT INTO PACIENTES (CODPACIENTE, NOME) VALUES (13, 'joão da costa')",
    "INSERT INTO PACIENTES (CODPACIENTE, NOME) VALUES (14, 'ANA-MARIA SÁ')",
    // More words than the search table indexes (six): found by any of them.
    "INSERT INTO PACIENTES (CODPACIENTE, NOME) VALUES "
    "(15, 'HELENA DE FÁTIMA DOS REIS DE LIMA E BRAGANÇA')",
};

std::vector<int> Codes(db::TIBQuery& q) {
  std::vector<int> codes;
  for (q.First(); !q.Eof(); q.Next()) codes.push_back(q.FieldByName("CODPACIENTE").AsInteger());
  return codes;
}

class PatientSearchKey : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const std::string& sql : kPatients) database_.Exec(sql);
    session_ =
        std::make_unique<TIWUserSession>(database_.Path(), database_.User(), database_.Password());
    query_.SetDatabase(&session_->Db);
    query_.SetTransaction(&session_->TsPadrao);
  }
  std::vector<int> Search(const std::string& typed, data::Blanks blanks = data::Blanks::kAnyText) {
    data::OpenPatientSearch(query_, typed, blanks);
    return Codes(query_);
  }
  // What the plain searches found: UPPER(NOME) LIKE '%TEXT%', with blanks as
  // % in the booking search.
  std::vector<int> PlainLike(const std::string& typed, data::Blanks blanks) {
    query_.Close();
    query_.SQL.Clear();
    query_.SQL.Add("SELECT * FROM PACIENTES WHERE UPPER(NOME) LIKE :P ORDER BY NOME");
    query_.ParamByName("P").SetAsString(
        blanks == data::Blanks::kAnyText
            ? agenda::LikePattern(TIWUserSession::TrocaEspacoporPercento(typed))
            : registry::SearchPattern(typed));
    query_.Open();
    return Codes(query_);
  }

  testdb::TestDatabase
      database_;  // the small fixture: 1 MARIA D'AVILA, 2 JOÃO DA SILVA, 3 ANA SOUZA
  std::unique_ptr<TIWUserSession> session_;
  db::TIBQuery query_{"Busca"};
};

TEST_F(PatientSearchKey, TypedTextsAgainstNames) {
  struct Case {
    const char* typed;
    std::vector<int> codes;  // in the order of NOME
  };
  const std::vector<Case> cases = {
      {"joao", {2, 10, 13}},  // JOÃO DA SILVA, JOÃO PEREIRA, joão da costa (by NOME: upper first)
      {"JOAO", {2, 10, 13}},
      {"João", {2, 10, 13}},
      {"JOÃO", {2, 10, 13}},
      {"joao pe", {10}},
      {"conceicao", {11}},
      {"CONCEIÇÃO", {11}},
      {"davila", {1}},
      {"d'avila", {1}},
      {"D AVILA", {1}},
      {"ana sil", {12}},
      {"ana maria", {14}},
      {"anamaria", {14}},
      {"maria sa", {14}},
      {"3456-7890", {10}},
      {"34567890", {10}},
      {"(11) 3456", {10}},
      {"98765 4321", {11}},
      {"987.654.321", {11}},
      {"02/03/1975", {10}},
      {"10/05/1980", {1}},
      // Any part of a word, words in any number, the seventh word.
      {"aria", {14, 1, 11}},
      {"ria d", {1, 11}},
      {"fatima braganca", {15}},
      {"reis lima e bra", {15}},
      {"  bragança  ", {15}},
      {"da maria", {}},
      {"maria xyz", {}},
      {"ana%sil", {12}},
      {"an_ sil", {12}},
      // Texts that must find nobody.
      {"joana", {}},
      {"conceicaox", {}},
      {"silva ana", {}},
      {"12/12/1912", {}},
      {"31/02/1975", {}},
      {"99999", {}},
      {"x' OR 1=1 --", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::vector<int> got = Search(c.typed);
    if (std::string(c.typed).find("joao") == 0 || std::string(c.typed).find("JO") == 0) {
      // The order of upper and lower case names follows the column's collation.
      std::sort(got.begin(), got.end());
    }
    EXPECT_EQ(got, c.codes);
  }
}

// Everything the plain LIKE found is still found, in the same relative order.
TEST_F(PatientSearchKey, ThePlainSearchResultsStayInTheirOrder) {
  for (const char* typed : {"ana", "ana sil", "d'avila", "JOÃO", "da", "maria", "a", "  a  ", "%",
                            "_a_", "silva", "ÃO", "-"}) {
    for (data::Blanks blanks : {data::Blanks::kAnyText, data::Blanks::kBlanks}) {
      SCOPED_TRACE(std::string(typed) + (blanks == data::Blanks::kAnyText ? " (agenda)" : ""));
      const std::vector<int> plain = PlainLike(typed, blanks);
      const std::vector<int> found = Search(typed, blanks);
      std::size_t next = 0;
      for (int code : found)
        if (next < plain.size() && plain[next] == code) ++next;
      EXPECT_EQ(next, plain.size()) << "the plain results are not a subsequence";
    }
  }
}

// A search matching more patients than the limit lists the limit, in the
// order of NOME, and says it was cut; one matching exactly the limit is whole.
TEST_F(PatientSearchKey, LongListsAreCutAndSaySo) {
  struct Case {
    const char* prefix;  // every patient of the case is "<prefix> nnn"
    int patients;
    bool cut;
  };
  const int limit = data::kPatientSearchLimit;
  const Case cases[] = {
      {"CORTEAX", limit, false}, {"CORTEBX", limit + 1, true}, {"CORTECX", 3 * limit, true}};
  int first_code = 1000;
  for (const Case& c : cases) {
    database_.Exec("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < " +
                   std::to_string(c.patients) +
                   ") DO BEGIN INSERT INTO PACIENTES (CODPACIENTE, NOME) VALUES (" +
                   std::to_string(first_code) + " + :I, '" + c.prefix + " ' || LPAD(" +
                   std::to_string(c.patients) + " - :I, 3, '0')); I = I + 1; END END");
    first_code += 1000;
  }
  session_->TsPadrao.EnsureActive();
  session_->TsPadrao.CommitRetaining();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    for (data::Blanks blanks : {data::Blanks::kAnyText, data::Blanks::kBlanks}) {
      data::OpenPatientSearch(query_, rtl::LowerAscii(c.prefix), blanks);
      ASSERT_EQ(data::PatientsListed(query_), std::min(c.patients, limit));
      const std::string notice = data::PatientSearchCutNotice(query_);
      EXPECT_EQ(!notice.empty(), c.cut) << notice;
      if (c.cut) {
        EXPECT_NE(notice.find("mais de 100 pacientes"), std::string::npos) << notice;
      }
      std::string previous;
      int row = 0;
      for (query_.First(); row < data::PatientsListed(query_); query_.Next(), ++row) {
        const std::string nome = query_.FieldByName("NOME").AsString();
        EXPECT_EQ(nome.rfind(c.prefix, 0), 0u) << nome;
        EXPECT_LT(previous, nome);
        previous = nome;
      }
    }
  }
}

// Inserts, updates and deletes done by any statement reach the search table.
TEST_F(PatientSearchKey, EveryWriteIsFollowed) {
  database_.Exec("UPDATE PACIENTES SET NOME = 'ANA SOUZA D''ÁVILA' WHERE CODPACIENTE = 3");
  database_.Exec("UPDATE PACIENTES SET CELULAR = '(11) 91234-5678' WHERE CODPACIENTE = 12");
  database_.Exec("DELETE FROM PACIENTES WHERE CODPACIENTE = 10");
  session_->TsPadrao.EnsureActive();
  session_->TsPadrao.CommitRetaining();  // a new snapshot sees the writes
  std::vector<int> got = Search("davila");
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<int>{1, 3}));
  EXPECT_EQ(Search("912345678"), (std::vector<int>{12}));
  EXPECT_EQ(Search("pereira"), (std::vector<int>{}));
  EXPECT_EQ(database_.Scalar("SELECT COUNT(*) FROM PACIENTES_BUSCA"),
            database_.Scalar("SELECT COUNT(*) FROM PACIENTES"));
  // Names stay as typed.
  EXPECT_EQ(database_.Text("SELECT NOME FROM PACIENTES WHERE CODPACIENTE = 13"), "joão da costa");
  // A new name is found by its words, the old one no more.
  database_.Exec("UPDATE PACIENTES SET NOME = 'JOSÉ NOVAIS' WHERE CODPACIENTE = 13");
  database_.Exec("INSERT INTO PACIENTES (CODPACIENTE, NOME) VALUES (16, 'JOSEFA NOVAIS')");
  session_->TsPadrao.CommitRetaining();
  EXPECT_EQ(Search("costa"), (std::vector<int>{}));
  got = Search("jose novais");
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<int>{13, 16}));
}

// An older database (without the step, nor the later ones) with patients: the step makes the
// search work for them, and a second run changes nothing.
TEST(PatientSearchUpgrade, OldDatabaseWithPatientsTwice) {
  testdb::TestDatabase database;
  for (const char* sql :
       {// the later step 004 uses the key function too
       "DROP TRIGGER CONVENIOS_NOME_UNICO", "DROP TRIGGER CIDADES_NOME_UNICO",
       "DROP TRIGGER PACIENTES_BUSCA_GRAVA", "DROP TRIGGER PACIENTES_BUSCA_APAGA",
        "DROP PROCEDURE BUSCA_PACIENTES", "DROP TABLE PACIENTES_BUSCA", "DROP FUNCTION CHAVE_BUSCA",
        "DROP FUNCTION DIGITOS_BUSCA"})
    database.Exec(sql);
  database.Exec(
      "INSERT INTO PACIENTES (CODPACIENTE, NOME, FONE) VALUES (20, 'CONCEIÇÃO', '7777-1357')");
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    // What `clinic-setup --upgrade` runs.
    clinic_setup::UpgradeClinicDatabase(database.Path(), database.User(), database.Password());
    EXPECT_EQ(database.Scalar("SELECT COUNT(*) FROM PACIENTES_BUSCA"), 4);
    EXPECT_EQ(database.Scalar("SELECT CODPACIENTE FROM BUSCA_PACIENTES('conceicao')"), 20);
    EXPECT_EQ(database.Scalar("SELECT CODPACIENTE FROM BUSCA_PACIENTES('77771357')"), 20);
  }
}

// A database upgraded before step 007 (the search table without its word
// codes) with patients: the step fills the codes so that the search finds
// them, and a second run changes nothing.
TEST(PatientSearchUpgrade, WordsOfAnOlderDatabaseTwice) {
  testdb::TestDatabase database;
  for (const char* sql :
       {"DROP PROCEDURE BUSCA_PACIENTES", "DROP TRIGGER PACIENTES_BUSCA_PALAVRAS",
        "DROP PROCEDURE CODIGO_PALAVRA", "DROP PROCEDURE PALAVRAS_DA_CHAVE",
        "DROP INDEX IX_PACIENTES_BUSCA_PALAVRA1", "DROP INDEX IX_PACIENTES_BUSCA_PALAVRA2",
        "DROP INDEX IX_PACIENTES_BUSCA_PALAVRA3", "DROP INDEX IX_PACIENTES_BUSCA_PALAVRA4",
        "DROP INDEX IX_PACIENTES_BUSCA_PALAVRA5", "DROP INDEX IX_PACIENTES_BUSCA_PALAVRA6",
        "DROP INDEX IX_PACIENTES_BUSCA_MAIS", "DROP INDEX IX_PACIENTES_BUSCA_NASC",
        "ALTER TABLE PACIENTES_BUSCA DROP PALAVRA1, DROP PALAVRA2, DROP PALAVRA3, DROP PALAVRA4, "
        "DROP PALAVRA5, DROP PALAVRA6, DROP MAISPALAVRAS",
        "DROP TABLE PALAVRAS_BUSCA", "DROP SEQUENCE GEN_PALAVRAS_BUSCA"})
    database.Exec(sql);
  for (const std::string& sql : kPatients) database.Exec(sql);
  const std::string codes =
      "SELECT LIST(C, ' ') FROM (SELECT B.CODPACIENTE || ':' || COALESCE(B.PALAVRA1, 0) || ',' || "
      "COALESCE(B.PALAVRA2, 0) || ',' || COALESCE(B.PALAVRA6, 0) || ',' || "
      "COALESCE(B.MAISPALAVRAS, 0) AS C FROM PACIENTES_BUSCA B ORDER BY B.CODPACIENTE)";
  const std::string words =
      "SELECT LIST(C, ' ') FROM (SELECT CODPALAVRA || ',' || INICIO || '=' || SUFIXO AS C "
      "FROM PALAVRAS_BUSCA ORDER BY CODPALAVRA, INICIO)";
  std::string first_codes, first_words;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    clinic_setup::UpgradeClinicDatabase(database.Path(), database.User(), database.Password());
    EXPECT_EQ(database.Scalar("SELECT COUNT(*) FROM PACIENTES_BUSCA WHERE PALAVRA1 IS NULL"), 0);
    EXPECT_EQ(database.Scalar("SELECT MAISPALAVRAS FROM PACIENTES_BUSCA WHERE CODPACIENTE = 15"),
              1);
    EXPECT_EQ(database.Scalar(
                  "SELECT COUNT(*) FROM PALAVRAS_BUSCA WHERE SUFIXO = 'MARIA' AND INICIO = 1"),
              1);
    EXPECT_EQ(database.Scalar("SELECT LIST(CODPACIENTE) FROM BUSCA_PACIENTES('conceicao')"), 11);
    EXPECT_EQ(database.Scalar("SELECT COUNT(*) FROM BUSCA_PACIENTES('maria da')"), 2);
    EXPECT_EQ(database.Scalar("SELECT CODPACIENTE FROM BUSCA_PACIENTES('10/05/1980')"), 1);
    if (run == 0) {
      first_codes = database.Text(codes);
      first_words = database.Text(words);
    } else {
      EXPECT_EQ(database.Text(codes), first_codes);
      EXPECT_EQ(database.Text(words), first_words);
    }
  }
}

}  // namespace
