// TDataSource: the link through which controls and bindings reach a dataset.
#pragma once

#include <kav/platform/db/DataSet.h>

namespace kav {

class TDataSource : public TComponent {
 public:
  KAV_CLASS(TDataSource, TComponent)

  explicit TDataSource(TComponent* owner);

  // Cleared when the dataset is destroyed.
  TDataSet* DataSet() const { return FDataSet; }
  void SetDataSet(TDataSet* dataSet);

  void Notification(TComponent* component, TOperation operation) override;

 private:
  TDataSet* FDataSet = nullptr;
};

}  // namespace kav
