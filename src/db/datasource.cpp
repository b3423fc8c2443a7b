// Data sources: the link from a query to its controls and detail queries.
#include "db/datasource.h"

#include <algorithm>

#include "db/error.h"

namespace db {

TDataSource::TDataSource(std::string name, TIBQuery* data_set) : Name(std::move(name)) {
  SetDataSet(data_set);
}

TDataSource::~TDataSource() {
  // Loops over a copy of details_, because each detail's SetMasterSource call may remove that
  // detail from the list while the loop runs.
  for (TIBQuery* d : std::vector<TIBQuery*>(details_)) d->SetMasterSource(nullptr);
  if (data_set_) data_set_->RemoveDataSource(this);
}

void TDataSource::SetDataSet(TIBQuery* data_set) {
  // Returning on the same data set keeps this source from being added to that query twice.
  if (data_set_ == data_set) return;
  if (data_set_) data_set_->RemoveDataSource(this);
  data_set_ = data_set;
  if (data_set_) data_set_->AddDataSource(this);
}

void TDataSource::Edit() {
  if (!data_set_) throw DataSetError(Name + ": sem conjunto de dados");
  const TDataSetState s = data_set_->State();
  // A row already being edited or started is left as it is.
  if (s == dsEdit || s == dsInsert) return;
  data_set_->Edit();
}

void TDataSource::AddDetail(TIBQuery* detail) {
  // Duplicates are ignored, so each detail is told only once per master row change.
  if (std::find(details_.begin(), details_.end(), detail) == details_.end())
    details_.push_back(detail);
}

void TDataSource::RemoveDetail(TIBQuery* detail) {
  details_.erase(std::remove(details_.begin(), details_.end(), detail), details_.end());
}

void TDataSource::MasterRowChanged() {
  for (TIBQuery* d : std::vector<TIBQuery*>(details_)) d->MasterChanged();
}

// Only the pointer is dropped, with no RemoveDataSource call, because the query calls this while
// it is being destroyed.
void TDataSource::DataSetGone() {
  data_set_ = nullptr;
}

}  // namespace db
