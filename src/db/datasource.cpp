// Data sources: the link from a query to its controls and detail queries.
#include "db/datasource.h"

#include <algorithm>

#include "db/error.h"

namespace db {

TDataSource::TDataSource(std::string name, TIBQuery* dataSet) : Name(std::move(name)) {
  SetDataSet(dataSet);
}

TDataSource::~TDataSource() {
  for (TIBQuery* d : std::vector<TIBQuery*>(details_)) d->SetMasterSource(nullptr);
  if (dataSet_) dataSet_->RemoveDataSource(this);
}

void TDataSource::SetDataSet(TIBQuery* dataSet) {
  if (dataSet_ == dataSet) return;
  if (dataSet_) dataSet_->RemoveDataSource(this);
  dataSet_ = dataSet;
  if (dataSet_) dataSet_->AddDataSource(this);
}

void TDataSource::Edit() {
  if (!dataSet_) throw DataSetError(Name + ": sem conjunto de dados");
  const TDataSetState s = dataSet_->State();
  if (s == dsEdit || s == dsInsert) return;
  dataSet_->Edit();
}

void TDataSource::AddDetail(TIBQuery* detail) {
  if (std::find(details_.begin(), details_.end(), detail) == details_.end())
    details_.push_back(detail);
}

void TDataSource::RemoveDetail(TIBQuery* detail) {
  details_.erase(std::remove(details_.begin(), details_.end(), detail), details_.end());
}

void TDataSource::MasterRowChanged() {
  for (TIBQuery* d : std::vector<TIBQuery*>(details_)) d->MasterChanged();
}

void TDataSource::DataSetGone() {
  dataSet_ = nullptr;
}

}  // namespace db
