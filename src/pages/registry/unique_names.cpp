// Plan and city names unique regardless of case and accents (see unique_names.h).
#include "pages/registry/unique_names.h"

#include "db/dataset.h"
#include "db/field.h"

namespace registry {

// The scratch query's SQL is rebuilt on every call, so whatever a previous caller left is dropped.
// Both branches alias their columns to CODIGO and NOME, so one read serves either table. FIRST 1
// with ORDER BY code picks the lowest code when several rows share a key.
std::optional<NomeCadastrado> ProcuraNomeCadastrado(db::TIBQuery& consulta, Cadastro cadastro,
                                                    const std::string& nome) {
  consulta.Close();
  consulta.SQL.Clear();
  if (cadastro == Cadastro::kConvenio) {
    consulta.SQL.Add("SELECT FIRST 1 CODCONVENIO AS CODIGO, DESCRICAO AS NOME FROM CONVENIOS");
    consulta.SQL.Add("WHERE CHAVE_BUSCA(DESCRICAO) = CHAVE_BUSCA(:NOME) ORDER BY CODCONVENIO");
  } else {
    consulta.SQL.Add("SELECT FIRST 1 CODCIDADE AS CODIGO, NOME FROM CIDADES");
    consulta.SQL.Add("WHERE CHAVE_BUSCA(NOME) = CHAVE_BUSCA(:NOME) ORDER BY CODCIDADE");
  }
  consulta.ParamByName("NOME").SetAsString(nome);
  consulta.Open();
  if (consulta.IsEmpty()) return std::nullopt;
  NomeCadastrado existente{consulta.FieldByName("CODIGO").AsInteger(),
                           consulta.FieldByName("NOME").AsString()};
  consulta.Close();
  return existente;
}

// The stored spelling is the one quoted, so typing "sao paulo" answers with the row's own "São
// Paulo".
std::string NomeJaCadastrado(Cadastro cadastro, const NomeCadastrado& existente) {
  if (cadastro == Cadastro::kConvenio)
    return "O convênio \"" + existente.nome +
           "\" já está cadastrado; ele foi escolhido para o paciente.";
  return "A cidade \"" + existente.nome +
         "\" já está cadastrada; ela foi escolhida para o paciente.";
}

}  // namespace registry
