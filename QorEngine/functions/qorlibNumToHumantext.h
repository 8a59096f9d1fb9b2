// Whole numbers and money amounts in words, for letters and decisions: Dutch in an
// ordinary and a legal form, English in one form. No state; every routine is pure.
#pragma once

#include <QString>
#include <QtGlobal>

// "nl" the ordinary Dutch words (years such as 1995 read as hundreds), "en" the English
// words; any other language (compared exactly) gives "huh?".
QString NumToWords(const QString& Language, qint64 Value);
// "nl" the legal Dutch words (every thousand spelt out: 1000 is "eenduizend"), with "min "
// before a negative value; any other language gives "huh?".
QString NumToLegalWords(const QString& Language, qint64 Value);
// "<whole> <Currency> en <cents> <Cents>" in Dutch words (legal or ordinary); the cents are
// the fraction times 100 rounded half to even, so they carry the sign of a negative amount.
// Language is not read: the words are always Dutch. An amount that is not finite or lies
// outside the 64-bit range raises EConvertError.
QString AmountToWords(const QString& Currency, const QString& Cents, bool Legal, const QString& Language,
                      double Amount);
