#pragma once

class TMapForm;
class TTablePaint;

// The Find Table command: the user picks a table of the map by name, and its box becomes the
// only one selected, scrolled into view.
class TFindTable {
public:
    explicit TFindTable(TMapForm& Form);

    void FindTable();

private:
    void SelectAlone(TTablePaint* Box);

    TMapForm& FForm;
};
