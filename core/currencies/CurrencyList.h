#pragma once
// Three-letter currency codes with English descriptions ("USD" - "United States Dollar"),
// shown beside the code in the OFX currency box.
//
// TCurrencyList holds class functions and one class-owned list only; it is never instantiated.
// The list is made and filled on first use and lives until the program ends.

#include <QString>
#include <QStringList>

class TCurrencyList {
public:
    TCurrencyList() = delete;

    // The list of "CODE=Description" lines: the seven favourites USD, GBP, EUR, AUD, CAD, NZD,
    // BRL first, then every other code in alphabetical order (166 lines). Made on the first
    // call; it belongs to TCurrencyList.
    static const QStringList &GetList();
    // Fills the list with every code and description, favourites first.
    static void InitCurrencyList();
    // Sets the description of Currency: a code already listed keeps its line and gets the new
    // description, a new code is appended.
    static void AddCurrency(const QString &Currency, const QString &Description);
    // The description of Currency (compared without regard to case); empty for a code that is
    // not listed, and for the empty text.
    static QString GetDescription(const QString &Currency);
};
