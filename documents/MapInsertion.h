#pragma once

#include <cstdint>

class TMapForm;

// Insert Map: the tables of another map file join the open map at their stored places,
// converted from the file's zoom to the zoom in force. The open map keeps its name, its
// view options and its zoom.
class TMapInsertion {
public:
    explicit TMapInsertion(TMapForm& Form);

    void InsertFromDialog();

    // A coordinate of a file whose zoom digit is D (1 for version 1.0: its coordinates are at
    // 1:1) on the map in force. D is never 0: such a file is refused.
    static int Convert(std::int32_t C, int D);

private:
    TMapForm& FForm;
};
