// Records for the record sheet used across the report tests: a complete
// appointment at 08:05, and one whose every value is empty.
#pragma once

#include <string>

#include "report/memory_pipeline.h"

namespace report_test {

inline report::MemoryPipeline::Record FullRecord() {
  using report::Date;
  using report::Time;
  return {{"NOME", std::string("Maria Aparecida dos Santos Oliveira")},
          {"PRONTUARIO", std::int64_t{10234}},
          {"IDADE", std::int64_t{47}},
          {"DATA", Date{2024, 3, 7}},
          {"HORA", Time{8, 5, 0}},
          {"CONVENIO", std::string("Unimed")},
          {"PROFISSAO", std::string("Professora")},
          {"NATURALIDADE", std::string("Belo Horizonte")},
          {"DATANASC", Date{1976, 11, 2}},
          {"SEXO", std::string("F")},
          {"CIDADE", std::string("Contagem")},
          {"UF", std::string("MG")},
          {"CEP", std::string("32017-090")},
          {"FONE", std::string("(31) 3391-2020")},
          {"CELULAR", std::string("(31) 99876-5432")},
          {"EMAIL", std::string("maria.oliveira@example.com.br")},
          {"INDICADOPOR", std::string("Dr. Paulo Mendes")},
          {"ACOMPANHANTE", std::string("Joaquim Barbosa Lima")},
          {"PAI", std::string("Antônio Ferreira dos Santos")},
          {"MAE", std::string("Luzia Aparecida dos Santos")},
          {"CONJUGE", std::string("José Carlos Oliveira")}};
}

// Every column present and null: what a time slot without a patient (and
// without date or time) gives.
inline report::MemoryPipeline::Record EmptyRecord() {
  report::MemoryPipeline::Record r;
  for (const auto& [k, v] : FullRecord()) r[k] = report::Value{};
  return r;
}

}  // namespace report_test
