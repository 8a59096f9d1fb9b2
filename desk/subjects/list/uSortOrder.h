// The sort orders of the subject list (stored by ordinal and by letter in the user's
// settings string) and their mapping to list columns. Free of widgets.
#pragma once

#include <QString>

enum TSortOrder {
    soNaam,
    soStraat,
    soPlaats,
    soTelefoonnummer,
    soNaamAanvrager,
    soType,
    soMelding,
    soEigenaar,
    soDeadLineStep,
    soDeadlineEnd
};
inline constexpr int SortOrderCount = 10;

// The column caption of the order ("Naam", "Straat", ...).
QString SortOrderCaption(TSortOrder Order);
// The order whose caption is Caption exactly; soNaam when none is.
TSortOrder SortOrderOfCaption(const QString& Caption);
// The sub-item index the order sorts by (-1 the row caption); -99 outside the enumeration.
int SortOrderToKolom(int SortOrder);
// The order of a sub-item index; soNaam for an index not in the table.
TSortOrder KolomToSortorder(int Kolom);
