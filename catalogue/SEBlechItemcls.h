// SEBlechItemcls: one bend-value record of the catalogue (a row of
// BIEGEWERTE). A plain data holder; lengths are in millimetres.
#pragma once

#include <QString>

#include <cstdint>

class SEBlechItemcls {
public:
    /// The default bend record.
    bool IsDef = false;
    double NeutralFaktor = 0;
    /// Millimetres.
    double Biegeradius = 0;
    /// Sheet thickness in millimetres.
    double Blechstärke = 0;
    /// Text shown in the bend-value list (column Typ).
    QString Bezeichnung;
    /// BlechID.
    int32_t ID = 0;
};
