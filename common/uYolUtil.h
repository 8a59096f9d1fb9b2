// Helpers of the permit system itself: Dutch postcodes.
#pragma once

#include <QString>

// Reads a Dutch postcode from the trimmed input. The lenient form takes up to four digits
// (further digits dropped), an optional blank and up to two letters (upper-cased, further
// letters dropped); the strict form wants exactly four digits and two letters and raises
// "NormalizePostcodeString: input is geen geldige postcode (%s)" otherwise. Without a match
// all three outputs are empty.
void NormalizePostcodeString(const QString& Input, QString& Cijfers, QString& Letters, QString& Postcode,
                             bool WithSpace, bool Strict);
