// Plan and city names are unique regardless of case, accents and
// punctuation: before a new one is stored, the registration page looks for
// the row whose name has the same search key (CHAVE_BUSCA, as the patient
// search) and chooses it instead. The database refuses such a row too
// (upgrade step 004-unique-plan-city-names), for any other writer.
//
// Called on the worker thread that holds the session, with its scratch query.
#pragma once

#include <optional>
#include <string>

namespace db {
class TIBQuery;
}

namespace registry {

enum class Cadastro { kConvenio, kCidade };

struct NomeCadastrado {
  int codigo = 0;
  std::string nome;  // as stored
};

// The plan or city whose name has the key of `nome`; nothing when none.
std::optional<NomeCadastrado> ProcuraNomeCadastrado(db::TIBQuery& consulta, Cadastro cadastro,
                                                    const std::string& nome);

// The message telling that `existente` was chosen instead of a new one.
std::string NomeJaCadastrado(Cadastro cadastro, const NomeCadastrado& existente);

}  // namespace registry
