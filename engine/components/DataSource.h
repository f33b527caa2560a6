#pragma once

#include "engine/components/DataSet.h"

#include <functional>
#include <vector>

namespace engine {

class TDataSource;

// What a data-aware control implements to follow a data source. Every hook
// is optional; UpdateData is where a control writes a pending edit into its
// field before the record is posted.
class TDataLink {
public:
    virtual ~TDataLink();
    TDataSource* DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource* source);

    // A dataset was attached, detached, opened or closed.
    virtual void ActiveChanged() {}
    virtual void StateChanged() {}
    // A field changed (field given) or the record changed (no field).
    virtual void DataChanged(TField* /*field*/) {}
    virtual void UpdateData() {}

private:
    TDataSource* FDataSource = nullptr;
};

// Joins a dataset to data-aware controls.
class TDataSource {
public:
    TDataSource() = default;
    explicit TDataSource(TDataSet* dataSet) { SetDataSet(dataSet); }
    TDataSource(const TDataSource&) = delete;
    TDataSource& operator=(const TDataSource&) = delete;
    ~TDataSource();

    TDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* dataSet);
    // The dataset's state; inactive without a dataset or when disabled.
    TDataSetState State() const;
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool enabled);
    // A control that starts editing puts the dataset into edit state when
    // AutoEdit is on.
    bool AutoEdit() const { return FAutoEdit; }
    void SetAutoEdit(bool autoEdit) { FAutoEdit = autoEdit; }
    void Edit();

    std::function<void(TDataSource&)> OnStateChange;
    std::function<void(TDataSource&, TField*)> OnDataChange;
    std::function<void(TDataSource&)> OnUpdateData;

    const std::vector<TDataLink*>& Links() const { return FLinks; }

private:
    friend class TDataSet;
    friend class TDataLink;

    void StateChanged();
    void DataChanged(TField* field);
    void UpdateData();
    void ActiveChanged();

    TDataSet* FDataSet = nullptr;
    bool FEnabled = true;
    bool FAutoEdit = true;
    std::vector<TDataLink*> FLinks;
};

} // namespace engine
