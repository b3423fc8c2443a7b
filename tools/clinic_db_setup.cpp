// Creating a clinic database: schema, demo data and the benchmark data set.
#include "clinic_db_setup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "db/database.h"
#include "db/dataset.h"
#include "db/script.h"
#include "db/transaction.h"
#include "rtl/datetime.h"
#include "rtl/error.h"
#include "rtl/strings.h"
#include "schema_version.h"

namespace clinic_setup {

namespace {

// A value for an insert: null, integer, text, date, time or exact decimal.
struct V {
  // Tag that tells Inserter::Row which field to read: i for kInt, i with scale for kMoney, d for
  // kDate and kTime, s for kText. A default-built V stays kNull, which Row turns into a cleared
  // parameter.
  enum K { kNull, kInt, kText, kDate, kTime, kMoney } k = kNull;
  int64_t i = 0;
  double d = 0;
  int scale = 0;
  std::string s;
  V() = default;
  // Lets a row list write nullptr for a null column; k keeps its default kNull.
  V(std::nullptr_t) {}
  // The int and int64_t constructors let plain codes and counts stand in a braced row list without
  // a cast.
  V(int v) : k(kInt), i(v) {}
  V(int64_t v) : k(kInt), i(v) {}
  // Lets a string literal become a kText value directly inside a braced row list, as most text
  // columns are written.
  V(const char* v) : k(kText), s(v) {}
  V(std::string v) : k(kText), s(std::move(v)) {}
  // Stores the date as the double in d, which Row hands to SetAsDate.
  static V Date(rtl::TDateTime v) {
    V x;
    x.k = kDate;
    x.d = v;
    return x;
  }
  // Seconds are always zero: Time(8, 0) is 08:00:00.
  static V Time(int h, int m) {
    V x;
    x.k = kTime;
    x.d = rtl::EncodeTime(h, m, 0);
    return x;
  }
  // The column value is scaled / 10^scale: Money(25000, 2) is 250.00, and Money(25000000, 5) is
  // also 250.00000.
  static V Money(int64_t scaled, int scale) {
    V x;
    x.k = kMoney;
    x.i = scaled;
    x.scale = scale;
    return x;
  }
};

// One prepared INSERT with a named parameter per column.
class Inserter {
 public:
  // Builds the statement once, for example "INSERT INTO UF (CODUF, SIGLA) VALUES (:CODUF,
  // :SIGLA)". Each column name is also its parameter name, which is how Row finds each parameter.
  Inserter(db::TIBDatabase& database, db::TIBTransaction& tr, const std::string& table,
           std::vector<std::string> columns)
      : columns_(std::move(columns)), q_("Insert" + table) {
    q_.SetDatabase(&database);
    q_.SetTransaction(&tr);
    std::string list, values;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      list += (i ? ", " : "") + columns_[i];
      values += (i ? ", :" : ":") + columns_[i];
    }
    q_.SQL.Add("INSERT INTO " + table + " (" + list + ") VALUES (" + values + ")");
  }
  // Values match columns by position. A count mismatch throws before any parameter is set. Each
  // call runs the same prepared statement inside the transaction given to the constructor.
  void Row(const std::vector<V>& values) {
    if (values.size() != columns_.size()) throw rtl::Error("Inserter: número de valores errado");
    for (std::size_t i = 0; i < values.size(); ++i) {
      db::TParam& p = q_.ParamByName(columns_[i]);
      const V& v = values[i];
      switch (v.k) {
        case V::kNull: p.Clear(); break;
        case V::kInt: p.SetAsInteger(v.i); break;
        case V::kText: p.SetAsString(v.s); break;
        case V::kDate: p.SetAsDate(v.d); break;
        case V::kTime: p.SetAsTime(v.d); break;
        case V::kMoney: p.SetAsScaled(v.i, v.scale); break;
      }
    }
    q_.ExecSQL();
  }

 private:
  // Parameter names, in the order Row expects its values.
  std::vector<std::string> columns_;
  db::TIBQuery q_;
};

// Rows in this file carry explicit codes, so each table's generator is moved to the highest code
// inserted. Inserts that later draw codes from it then start past these rows.
void SetGenerator(db::TIBDatabase& database, db::TIBTransaction& tr, const char* name,
                  int64_t value) {
  database.ExecuteImmediate(std::string("SET GENERATOR ") + name + " TO " + std::to_string(value),
                            &tr);
}

// Pairs of {abbreviation, name}. Only the abbreviation is inserted; an entry's index + 1 becomes
// its CODUF.
const char* const kStates[][2] = {{"AC", "Acre"},
                                  {"AL", "Alagoas"},
                                  {"AP", "Amapá"},
                                  {"AM", "Amazonas"},
                                  {"BA", "Bahia"},
                                  {"CE", "Ceará"},
                                  {"DF", "Distrito Federal"},
                                  {"ES", "Espírito Santo"},
                                  {"GO", "Goiás"},
                                  {"MA", "Maranhão"},
                                  {"MT", "Mato Grosso"},
                                  {"MS", "Mato Grosso do Sul"},
                                  {"MG", "Minas Gerais"},
                                  {"PA", "Pará"},
                                  {"PB", "Paraíba"},
                                  {"PR", "Paraná"},
                                  {"PE", "Pernambuco"},
                                  {"PI", "Piauí"},
                                  {"RJ", "Rio de Janeiro"},
                                  {"RN", "Rio Grande do Norte"},
                                  {"RS", "Rio Grande do Sul"},
                                  {"RO", "Rondônia"},
                                  {"RR", "Roraima"},
                                  {"SC", "Santa Catarina"},
                                  {"SP", "São Paulo"},
                                  {"SE", "Sergipe"},
                                  {"TO", "Tocantins"}};

// uf is looked up in the abbreviation-to-CODUF map. An abbreviation missing from kStates would get
// CODUF 0 from the map's operator[].
struct City {
  const char* name;
  const char* uf;
};
const City kCities[] = {
    {"SÃO PAULO", "SP"},      {"CAMPINAS", "SP"}, {"RIBEIRÃO PRETO", "SP"}, {"SANTOS", "SP"},
    {"RIO DE JANEIRO", "RJ"}, {"NITERÓI", "RJ"},  {"BELO HORIZONTE", "MG"}, {"UBERLÂNDIA", "MG"},
    {"CURITIBA", "PR"},       {"LONDRINA", "PR"}, {"PORTO ALEGRE", "RS"},   {"FLORIANÓPOLIS", "SC"},
    {"SALVADOR", "BA"},       {"RECIFE", "PE"},   {"FORTALEZA", "CE"},      {"GOIÂNIA", "GO"},
    {"BRASÍLIA", "DF"},       {"MANAUS", "AM"},   {"BELÉM", "PA"},          {"VITÓRIA", "ES"},
    {"SÃO LUÍS", "MA"},       {"NATAL", "RN"},    {"JOÃO PESSOA", "PB"},    {"MACEIÓ", "AL"}};

const char* const kFemale[] = {"MARIA",   "ANA",       "FRANCISCA", "JÚLIA",  "BEATRIZ", "FERNANDA",
                               "LETÍCIA", "CLÁUDIA",   "PATRÍCIA",  "HELENA", "VITÓRIA", "CAMILA",
                               "ALINE",   "CONCEIÇÃO", "LÚCIA",     "MÔNICA", "RAQUEL",  "SIMONE"};
const char* const kMale[] = {"JOÃO",     "JOSÉ",      "ANTÔNIO", "CARLOS", "PAULO",   "LUCAS",
                             "RAFAEL",   "GABRIEL",   "MÁRCIO",  "SÉRGIO", "ROBERTO", "LUÍS",
                             "RAIMUNDO", "SEBASTIÃO", "BRUNO",   "THIAGO", "ANDRÉ",   "FÁBIO"};
// Some surnames carry apostrophes and non-ASCII letters, so generated names contain both.
const char* const kSurnames[] = {
    "SILVA",    "SANTOS",  "OLIVEIRA", "SOUZA",   "RODRIGUES",  "FERREIRA", "ALVES",     "PEREIRA",
    "LIMA",     "GOMES",   "COSTA",    "RIBEIRO", "MARTINS",    "CARVALHO", "ARAÚJO",    "MELO",
    "BARBOSA",  "CARDOSO", "ROCHA",    "DIAS",    "NASCIMENTO", "ANDRADE",  "MOREIRA",   "NUNES",
    "MARQUES",  "MACHADO", "MENDES",   "FREITAS", "D'AVILA",    "D'ÁVILA",  "GONÇALVES", "FALCÃO",
    "BRAGANÇA", "SIMÕES",  "LEÃO",     "O'HARA"};
const char* const kJobs[] = {"PROFESSORA", "ENGENHEIRO", "COMERCIANTE", "APOSENTADO", "ESTUDANTE",
                             "MOTORISTA",  "ENFERMEIRA", "ADVOGADO",    "DO LAR",     "CONTADOR"};
const char* const kStreets[] = {"RUA DAS FLORES",   "AVENIDA BRASIL",    "RUA SÃO JOÃO",
                                "RUA DOS ANDRADAS", "AVENIDA PAULISTA",  "RUA DA CONCEIÇÃO",
                                "TRAVESSA D'ÁGUA",  "RUA XV DE NOVEMBRO"};
const char* const kDistricts[] = {"CENTRO",    "JARDIM AMÉRICA", "VILA NOVA",
                                  "BOA VISTA", "SANTA CECÍLIA",  "ALTO DA BOA VISTA"};

// minutes is one appointment's length and sets how many fit in a day. fee is stored at scale 2 for
// the doctor and at scale 5 for each slot.
struct Doctor {
  const char* name;
  const char* phone;
  const char* doc;
  const char* specialty;
  int minutes;
  int64_t fee;  // in cents
};
const Doctor kDoctors[] = {
    {"DR. RICARDO ALMEIDA", "(11) 3251-4400", "12345", "OF", 30, 25000},
    {"DRA. FERNANDA SOUZA", "(11) 3251-4401", "23456", "OF", 20, 18050},
    {"DR. JOÃO PEDRO D'ÁVILA", "(11) 3251-4402", "34567", "RT", 45, 32000},
    {"DRA. MARÍLIA CONCEIÇÃO", "(11) 3251-4403", "45678", "GL", 30, 20000},
};

const char* const kPlans[] = {"PARTICULAR", "UNIMED", "BRADESCO SAÚDE", "SULAMÉRICA",
                              "AMIL",       "CASSI",  "GOLDEN CROSS",   "PORTO SEGURO SAÚDE"};
const char* const kKinds[] = {"CONSULTA", "RETORNO", "EXAME DE VISTA", "MAPEAMENTO DE RETINA",
                              "TOPOGRAFIA"};

// Each call advances rng n times, so the order of calls fixes which data a seed produces.
std::string Digits(std::mt19937& rng, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>('0' + rng() % 10);
  return s;
}

// A byte that lowers to a-z is kept, a space becomes '.', and every other byte is dropped.
// Accented letters and apostrophes therefore vanish from the address.
std::string AsciiLower(const std::string& s) {
  // e-mail addresses: letters a-z only
  std::string out;
  for (char c : s) {
    const char lower = rtl::LowerAscii(c);
    if (lower >= 'a' && lower <= 'z')
      out += lower;
    else if (c == ' ')
      out += '.';
  }
  return out;
}

// Inserts n patients with codes first..first+n-1.
void InsertPatients(db::TIBDatabase& database, db::TIBTransaction& tr, int first, int n,
                    unsigned seed, int cityCount, int planCount) {
  // Seeded per call: the same seed, first and n always give the same patients. The demo uses seed
  // 7 and the bench uses 99.
  std::mt19937 rng(seed);
  Inserter ins(
      database, tr, "PACIENTES",
      {"CODPACIENTE",  "CODCIDADE",   "CODCONVENIO",     "NOME",        "ENDERECO", "BAIRRO",
       "CEP",          "FONE",        "DATANASC",        "DATACAD",     "SEXO",     "PROFISSAO",
       "ACOMPANHANTE", "INDICADOPOR", "LOCALDETRABALHO", "CELULAR",     "EMAIL",    "PAI",
       "MAE",          "PRONTUARIO",  "CONJUGE",         "NATURALIDADE"});
  // DATACAD falls up to 1999 days before the run's date, so it depends on the day the setup runs.
  const rtl::TDateTime today = rtl::Date();
  for (int k = 0; k < n; ++k) {
    const int code = first + k;
    // Drawn for every code, code 1 included. Only code 1 skips the name draws.
    const bool female = rng() % 2 == 0;
    std::string name;
    // Code 1 always has this fixed name with an apostrophe. Bench patients start after the demo's
    // codes and never replace it.
    if (code == 1) {
      name = "MARIA D'AVILA";
    } else {
      name = female ? kFemale[rng() % std::size(kFemale)] : kMale[rng() % std::size(kMale)];
      // One name in three gets "DA " or "DOS " before its first surname. A second surname is
      // always added, giving for example "ANA DOS SILVA COSTA" or "ANA SILVA COSTA".
      if (rng() % 3 == 0)
        name += std::string(" ") + (rng() % 2 ? "DA " : "DOS ") +
                kSurnames[rng() % std::size(kSurnames)];
      else
        name += std::string(" ") + kSurnames[rng() % std::size(kSurnames)];
      name += std::string(" ") + kSurnames[rng() % std::size(kSurnames)];
    }
    // About one patient in 10 gets no birth date and one in 10 no city; one in 7 gets no plan. The
    // columns are left null, but the values are still drawn below.
    const bool noBirth = rng() % 10 == 0;
    const bool noCity = rng() % 10 == 0;
    const bool noPlan = rng() % 7 == 0;
    // Year 1940 to 2019, day 1 to 28, so every month and day drawn is a valid date.
    const rtl::TDateTime birth =
        rtl::EncodeDate(1940 + static_cast<int>(rng() % 80), 1 + static_cast<int>(rng() % 12),
                        1 + static_cast<int>(rng() % 28));
    const std::string first_name = name.substr(0, name.find(' '));
    // Elements of a braced list are evaluated left to right, so the rng draws happen in column
    // order on every compiler. CODCIDADE and CODCONVENIO lie in 1..cityCount and 1..planCount,
    // PRONTUARIO is 1000 + code, and NATURALIDADE is a city's name as text.
    ins.Row({code,
             noCity ? V() : V(1 + static_cast<int>(rng() % cityCount)),
             noPlan ? V() : V(1 + static_cast<int>(rng() % planCount)),
             name,
             std::string(kStreets[rng() % std::size(kStreets)]) + ", " +
                 std::to_string(10 + rng() % 2000),
             kDistricts[rng() % std::size(kDistricts)],
             Digits(rng, 8),
             "(11) 3" + Digits(rng, 3) + "-" + Digits(rng, 4),
             noBirth ? V() : V::Date(birth),
             V::Date(today - static_cast<int>(rng() % 2000)),
             female ? "F" : "M",
             kJobs[rng() % std::size(kJobs)],
             nullptr,
             rng() % 4 == 0 ? V("INDICAÇÃO DE AMIGO") : V(),
             nullptr,
             "(11) 9" + Digits(rng, 4) + "-" + Digits(rng, 4),
             AsciiLower(first_name) + std::to_string(code) + "@exemplo.com.br",
             nullptr,
             nullptr,
             std::to_string(1000 + code),
             nullptr,
             kCities[rng() % std::size(kCities)].name});
  }
}

// Writes day agendas and their time slots, handing out codes from the two counters. A caller
// adding to existing data must first raise the counters past the highest codes, as InsertBenchData
// does.
struct DayAgendaInserter {
  Inserter agendas;
  Inserter slots;
  int nextAgenda = 1;
  int nextSlot = 1;
  DayAgendaInserter(db::TIBDatabase& database, db::TIBTransaction& tr)
      : agendas(database, tr, "AGENDAMENTO", {"CODAGENDAMENTO", "CODMEDICO", "DATA"}),
        slots(database, tr, "HORASAGENDAMENTO",
              {"CODHORAAGENDAMENTO", "CODAGENDAMENTO", "CODPACIENTE", "CODCONVENIO",
               "CODTIPOATENDIMENTO", "HORA", "SITUACAO", "HORACHEGADA", "HORAINICIO", "VALOR"}) {}
  // Returns the new agenda's code, to be passed to Slot.
  int Agenda(int doctor, rtl::TDateTime day) {
    const int code = nextAgenda++;
    agendas.Row({code, doctor, V::Date(day)});
    return code;
  }
  // Every slot has SITUACAO "MC" and no arrival or start time. The fee becomes scale 5: 18050
  // cents is 18050000, that is 180.50.
  void Slot(int agenda, int patient, V plan, V kind, int h, int m, int64_t feeCents) {
    slots.Row({nextSlot++, agenda, patient, std::move(plan), std::move(kind), V::Time(h, m), "MC",
               nullptr, nullptr, V::Money(feeCents * 1000, 5)});
  }
};

}  // namespace

// Everything goes into one transaction, committed only at the end. Tables are filled in dependency
// order: states before the cities that look up their codes, and cities, doctors, plans and kinds
// before the patients and slots that point at them. The fixed seed makes the doctor and agenda
// data repeat from run to run, apart from the dates.
void InsertDemoData(db::TIBDatabase& database) {
  db::TIBTransaction tr("Setup");
  tr.SetDefaultDatabase(&database);
  tr.StartTransaction();
  std::mt19937 rng(20240601);

  Inserter uf(database, tr, "UF", {"CODUF", "SIGLA"});
  std::map<std::string, int> ufCode;
  for (std::size_t i = 0; i < std::size(kStates); ++i) {
    uf.Row({static_cast<int>(i + 1), kStates[i][0]});
    ufCode[kStates[i][0]] = static_cast<int>(i + 1);
  }
  Inserter cities(database, tr, "CIDADES", {"CODCIDADE", "CODUF", "NOME"});
  for (std::size_t i = 0; i < std::size(kCities); ++i)
    cities.Row({static_cast<int>(i + 1), ufCode[kCities[i].uf], kCities[i].name});
  SetGenerator(database, tr, "GEN_CIDADES_ID", static_cast<int64_t>(std::size(kCities)));

  // CODCIDADE 1 is the first entry of kCities.
  Inserter(database, tr, "EMPRESA",
           {"CODEMPRESA", "NOMEFANTAZIA", "RAZAOSOCIAL", "ENDERECO", "BAIRRO", "CEP", "CODCIDADE",
            "CNPJ", "FONE", "EMAIL"})
      .Row({1, "CLÍNICA DE OLHOS VISÃO CLARA", "VISÃO CLARA OFTALMOLOGIA LTDA",
            "AVENIDA PAULISTA, 1500", "BELA VISTA", "01310200", 1, "12345678000190",
            "(11) 3251-4400", "contato@visaoclara.com.br"});

  Inserter doctors(database, tr, "MEDICOS",
                   {"CODMEDICO", "NOME", "FONE", "TIPODOC", "DOCUMENTO", "ESPECIALIZACAO",
                    "TEMPOMEDIO", "VALORCONSULTA", "CELULAR", "PAGER", "CPF", "RG"});
  for (std::size_t i = 0; i < std::size(kDoctors); ++i) {
    const Doctor& d = kDoctors[i];
    // Doctor codes are i + 1, the numbers the agenda loop passes as CODMEDICO. The random phone,
    // CPF and RG draw from the shared rng, so they come before the agenda draws.
    doctors.Row({static_cast<int>(i + 1), d.name, d.phone, "CRM", d.doc, d.specialty, d.minutes,
                 V::Money(d.fee, 2), "(11) 9" + Digits(rng, 4) + "-" + Digits(rng, 4), nullptr,
                 Digits(rng, 11), Digits(rng, 9)});
  }
  SetGenerator(database, tr, "GEN_MEDICOS_ID", static_cast<int64_t>(std::size(kDoctors)));

  Inserter plans(database, tr, "CONVENIOS", {"CODCONVENIO", "DESCRICAO"});
  for (std::size_t i = 0; i < std::size(kPlans); ++i)
    plans.Row({static_cast<int>(i + 1), kPlans[i]});
  SetGenerator(database, tr, "GEN_CONVENIOS_ID", static_cast<int64_t>(std::size(kPlans)));

  Inserter kinds(database, tr, "TIPOATENDIMENTO", {"CODTIPOATENDIMENTO", "DESCRICAO"});
  for (std::size_t i = 0; i < std::size(kKinds); ++i)
    kinds.Row({static_cast<int>(i + 1), kKinds[i]});
  SetGenerator(database, tr, "GEN_TIPOATENDIMENTO_ID", static_cast<int64_t>(std::size(kKinds)));

  // Working hours 08:00 to 18:00, the same 10-hour window the agenda loop fills.
  Inserter(database, tr, "CONFIGURACOES", {"CODCONF", "CODMOEDA", "HORAINICIAL", "HORAFINAL"})
      .Row({1, 1, V::Time(8, 0), V::Time(18, 0)});
  SetGenerator(database, tr, "GEN_CONFIGURACOES", 1);

  // Slots below pick patients from 1..kPatients, all of which exist.
  constexpr int kPatients = 300;
  InsertPatients(database, tr, 1, kPatients, 7, static_cast<int>(std::size(kCities)),
                 static_cast<int>(std::size(kPlans)));
  SetGenerator(database, tr, "GEN_PACIENTES", kPatients);

  // Appointments from two weeks ago to two weeks ahead, Monday to Saturday.
  DayAgendaInserter ag(database, tr);
  const rtl::TDateTime today = rtl::Date();
  for (int offset = -14; offset <= 14; ++offset) {
    const rtl::TDateTime day = today + offset;
    // Sundays are skipped, so only Monday to Saturday get agendas.
    const int weekday = static_cast<int>((static_cast<long long>(day) - 1) % 7);  // 0 = Sunday
    if (weekday == 0) continue;
    for (std::size_t d = 0; d < std::size(kDoctors); ++d) {
      // Roughly one doctor-day in five gets no agenda. The draw happens before Agenda, so a
      // skipped day takes no code.
      if (rng() % 5 == 0) continue;  // some days without agenda
      const int agenda = ag.Agenda(static_cast<int>(d + 1), day);
      // Whole appointments in 10 hours: 600/30 = 20, 600/20 = 30, 600/45 = 13. For the 45-minute
      // doctor, slot 12 starts at 480 + 540 = 1020 minutes, 17:00.
      const int slotsPerDay = (10 * 60) / kDoctors[d].minutes;
      std::set<int> used;
      // From 2 to 7 draws per day. A repeated slot is skipped, so a day can hold fewer slots than
      // count, and no two slots in one agenda share a time.
      const int count = 2 + static_cast<int>(rng() % 6);
      for (int k = 0; k < count; ++k) {
        const int slot = static_cast<int>(rng() % slotsPerDay);
        if (!used.insert(slot).second) continue;
        const int minutes = 8 * 60 + slot * kDoctors[d].minutes;
        const bool noPlan = rng() % 12 == 0;
        const bool noKind = rng() % 12 == 0;
        ag.Slot(agenda, 1 + static_cast<int>(rng() % kPatients),
                noPlan ? V() : V(1 + static_cast<int>(rng() % std::size(kPlans))),
                noKind ? V() : V(1 + static_cast<int>(rng() % std::size(kKinds))), minutes / 60,
                minutes % 60, kDoctors[d].fee);
      }
    }
  }
  // The counters sit one past the last code handed out.
  SetGenerator(database, tr, "GEN_AGENDAMENTO", ag.nextAgenda - 1);
  SetGenerator(database, tr, "GEN_HORASAGENDAMENTO", ag.nextSlot - 1);
  tr.Commit();
}

// Builds on the demo data: it reads the demo's highest codes and doctor 1's agendas, and adds to
// them in one transaction.
void InsertBenchData(db::TIBDatabase& database) {
  db::TIBTransaction tr("Setup");
  tr.SetDefaultDatabase(&database);
  tr.StartTransaction();

  // Codes already used by the demo data.
  db::TIBQuery q("Max");
  q.SetDatabase(&database);
  q.SetTransaction(&tr);
  // Reuses one query for each statement, closing it before the SQL changes. Returns the first
  // column of the first row, a MAX or a COUNT.
  auto maxOf = [&](const char* sql) {
    q.Close();
    q.SQL.Clear();
    q.SQL.Add(sql);
    q.Open();
    return q.Fields(0).AsInteger();
  };
  const int maxPatient = maxOf("SELECT COALESCE(MAX(CODPACIENTE), 0) FROM PACIENTES");
  constexpr int kBenchPatients = 100000;
  // Fills patient codes up to 100000. With the demo's 300, codes 301..100000 are added (99700
  // rows). 24 and 8 are the sizes of kCities and kPlans.
  InsertPatients(database, tr, maxPatient + 1, kBenchPatients - maxPatient, 99, 24, 8);
  SetGenerator(database, tr, "GEN_PACIENTES", kBenchPatients);

  // Doctor 1 gets 10,000 appointments from 15 days ago on (the calendar window):
  // 100 days with 100 time slots each, reusing the demo day agendas.
  const rtl::TDateTime today = rtl::Date();
  // Maps a day's number, the integer part of DATA, to doctor 1's agenda code for that day. Bench
  // slots join the demo agenda of the same day instead of opening a second one.
  std::map<int, int> agendaOfDay;
  q.Close();
  q.SQL.Clear();
  q.SQL.Add("SELECT CODAGENDAMENTO, DATA FROM AGENDAMENTO WHERE CODMEDICO = 1");
  q.Open();
  for (q.First(); !q.Eof(); q.Next())
    agendaOfDay[static_cast<int>(q.FieldByName("DATA").AsDateTime())] =
        q.FieldByName("CODAGENDAMENTO").AsInteger();
  // Doctor 1's slots already in the window; only the rest up to 10000 are added.
  const int existing = maxOf(
      "SELECT COUNT(*) FROM HORASAGENDAMENTO H JOIN AGENDAMENTO A ON A.CODAGENDAMENTO = "
      "H.CODAGENDAMENTO "
      "WHERE A.CODMEDICO = 1 AND A.DATA >= CURRENT_DATE - 15");
  DayAgendaInserter ag(database, tr);
  // Both counters continue after the highest existing codes, so no inserted code repeats one.
  ag.nextAgenda = maxOf("SELECT COALESCE(MAX(CODAGENDAMENTO), 0) FROM AGENDAMENTO") + 1;
  ag.nextSlot = maxOf("SELECT COALESCE(MAX(CODHORAAGENDAMENTO), 0) FROM HORASAGENDAMENTO") + 1;
  std::mt19937 rng(4242);
  int remaining = 10000 - existing;
  // One day per 100 slots, starting 15 days ago, Sundays included. With 60 existing slots, 9940
  // remain: 99 full days and 40 slots on the 100th.
  for (int dayIndex = 0; remaining > 0; ++dayIndex) {
    const rtl::TDateTime day = today - 15 + dayIndex;
    auto it = agendaOfDay.find(static_cast<int>(day));
    const int agenda = it != agendaOfDay.end() ? it->second : ag.Agenda(1, day);
    for (int k = 0; k < 100 && remaining > 0; ++k, --remaining) {
      // k from 0 to 99 gives 06:00 to 22:30 (360 + 990 = 1350 minutes), every 10 minutes.
      const int minutes = 6 * 60 + k * 10;
      ag.Slot(agenda, 1 + static_cast<int>(rng() % kBenchPatients),
              V(1 + static_cast<int>(rng() % 8)), V(1 + static_cast<int>(rng() % 5)),
              (minutes / 60) % 24, minutes % 60, 25000);
    }
  }
  SetGenerator(database, tr, "GEN_AGENDAMENTO", ag.nextAgenda - 1);
  SetGenerator(database, tr, "GEN_HORASAGENDAMENTO", ag.nextSlot - 1);
  tr.Commit();
}

// Refuses an existing path. For a local file it creates the missing folders. It loads the schema,
// every upgrade step and the chosen data with unforced writes, and can turn forced writes on at
// the end. On any failure it removes the local file and rethrows.
void CreateClinicDatabase(const std::string& path, const std::string& user,
                          const std::string& password, DataSet data, bool forcedWrites) {
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) throw rtl::Error("O banco de dados já existe: " + path);
  // Create the folder (and its parents) of a local file.
  const bool local = path.find(':') == std::string::npos;
  if (local) {
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0) {
      const std::string folder = path.substr(0, slash);
      // Calls mkdir on each prefix that ends before a '/', and on the whole folder: "data/a/b.fdb"
      // gives "data" then "data/a". Errors, such as an existing folder, are ignored. Starting at 1
      // keeps the leading '/' of an absolute path from producing an empty name.
      for (std::size_t pos = 1; pos <= folder.size(); ++pos)
        if (pos == folder.size() || folder[pos] == '/') mkdir(folder.substr(0, pos).c_str(), 0755);
    }
  }
  db::TIBDatabase database("Setup");
  SetDatabaseLogin(database, path, user, password);
  // Writes are not forced while the schema and data load. Forced writes are switched on only
  // afterwards, and only when forcedWrites asks.
  database.Params.Add("force_write=0");
  database.CreateDatabase();
  try {
    // The schema followed by every upgrade step leaves a new database where UpgradeClinicDatabase
    // leaves an old one, and recording the steps marks it so.
    db::ExecuteScript(database, SchemaSql());
    for (const UpgradeStep& step : UpgradeSteps()) db::ExecuteScript(database, step.sql);
    RecordUpgradeSteps(database);
    // kEmpty stops at the schema; any other set gets the demo data. kBench adds the bench data on
    // top, because InsertBenchData reads the demo's codes and agendas.
    if (data != DataSet::kEmpty) InsertDemoData(database);
    if (data == DataSet::kBench) InsertBenchData(database);
    // The indexes were built on empty tables: recompute their selectivity
    // so the optimizer uses them for the data just loaded.
    db::ExecuteScript(database,
                      "SET TERM ^ ;\n"
                      "EXECUTE BLOCK AS DECLARE n VARCHAR(63); BEGIN\n"
                      "  FOR SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES\n"
                      "      WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 INTO :n DO\n"
                      "    EXECUTE STATEMENT 'SET STATISTICS INDEX \"' || n || '\"';\n"
                      "END^\n"
                      "SET TERM ; ^\n");
    // Closed first, so the setting can be applied by opening the file again with force_write=1.
    database.Close();
    if (forcedWrites) {
      db::TIBDatabase again("Setup");
      SetDatabaseLogin(again, path, user, password);
      again.Params.Add("force_write=1");
      again.Open();
      again.Close();
    }
  } catch (...) {
    // A failure while closing is swallowed so that the original exception is the one rethrown.
    // Deleting the local file lets a retry pass the existing-file check.
    try {
      database.Close();
    } catch (...) {
    }
    if (local) unlink(path.c_str());
    throw;
  }
}

// Appends to Params without checking what is already there, so it is meant for a freshly built
// database object, as in each caller here.
void SetDatabaseLogin(db::TIBDatabase& database, const std::string& path, const std::string& user,
                      const std::string& password) {
  database.DatabaseName = path;
  database.Params.Add("user_name=" + user);
  database.Params.Add("password=" + password);
}

void UpgradeClinicDatabase(const std::string& path, const std::string& user,
                           const std::string& password) {
  db::TIBDatabase database("Upgrade");
  SetDatabaseLogin(database, path, user, password);
  database.Open();
  // Every step runs on each upgrade, including steps the database already has, so a step must
  // succeed when run again. A failing step is reported by name, and the steps after it do not run.
  for (const UpgradeStep& step : UpgradeSteps()) {
    try {
      db::ExecuteScript(database, step.sql);
    } catch (const std::exception& e) {
      throw rtl::Error(std::string("a atualização ") + step.name + " falhou: " + e.what());
    }
  }
  // The server serves only a database that records every step.
  RecordUpgradeSteps(database);
  database.Close();
}

}  // namespace clinic_setup
