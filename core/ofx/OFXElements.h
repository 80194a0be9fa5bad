#pragma once
// The element names of OFX 1.0.2 to 2.x and of OFC, as their DTDs declare them: a tag inside a
// statement that is none of these and no extension (a name with a dot, as "INTU.BID") was
// damaged.

#include <QStringView>

// Whether name (upper case, without brackets or "/") is an element of OFX or OFC, or the name of
// an element a real bank writes without the dot of an extension.
bool IsOfxElementName(QStringView name);

// Whether name is an element that a transaction aggregate of OFX holds, at any depth.
bool IsOfxTransactionElementName(QStringView name);

// The length of the longest name that IsOfxElementName accepts.
int LongestOfxElementName();
