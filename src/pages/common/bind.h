// Binds page controls to the session's data sources: adapts a db::TDataSource
// to the page framework's DataBinding, which the data-bound controls read and
// write.
//
//   lbemp->DataSource = pages::Bind(UserSession()->DsEmpresa);
//   lbemp->DataField = "NOMEFANTAZIA";
//
// The adapter keeps a pointer to the data source: the data module outlives
// every page of its session (the application destroys pages first). Used on
// the worker thread that holds the session's lock, like the controls.
#pragma once

#include "db/datasource.h"
#include "web/page/data_binding.h"

namespace pages {

web::DataBindingPtr Bind(db::TDataSource& source);

// The same for a money field: its text is "1.250,00" (two decimals,
// thousands points), and what is typed is read as people write money
// ("150", "150,5", "R$ 150,00", "1.250,00"; rtl::StrToMoney).
web::DataBindingPtr BindMoney(db::TDataSource& source);

}  // namespace pages
