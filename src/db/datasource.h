// db/datasource.h: TDataSource, the link between a query and what shows it.
//
// Page controls bind to a query through its data source (DsPaciente over
// QPaciente); a detail query follows a master through the master's data
// source (QSpHoraAgendamento.SetMasterSource(&DsAgendamento)). Edit() puts a
// browsing query into edit state (an empty one starts a new row), as a
// data-bound control does when the user changes a value. One thread at a time.
#pragma once

#include <string>
#include <vector>

#include "db/dataset.h"

namespace db {

class TDataSource {
 public:
  explicit TDataSource(std::string name = "DataSource", TIBQuery* data_set = nullptr);
  ~TDataSource();
  TDataSource(const TDataSource&) = delete;
  TDataSource& operator=(const TDataSource&) = delete;

  std::string Name;

  void SetDataSet(TIBQuery* data_set);
  TIBQuery* DataSet() const { return data_set_; }
  TDataSetState State() const { return data_set_ ? data_set_->State() : dsInactive; }
  // Edit state for the query (no effect when already editing or inserting).
  void Edit();

  // Detail queries that follow this source's query (managed by SetMasterSource).
  void AddDetail(TIBQuery* detail);
  void RemoveDetail(TIBQuery* detail);
  // Called by the query when its current row changed (open, move, new row, post).
  void MasterRowChanged();
  // Called by the query when it is destroyed.
  void DataSetGone();

 private:
  TIBQuery* data_set_ = nullptr;
  std::vector<TIBQuery*> details_;
};

}  // namespace db
