#pragma once

// A control rectangle in base units (the editor's layout at GUI scale 1).
struct IDoubleRECT {
    double L = 0.0;
    double T = 0.0;
    double R = 0.0;
    double B = 0.0;

    bool operator==(const IDoubleRECT&) const = default;
};
