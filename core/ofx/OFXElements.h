#pragma once
// The element names of OFX 1.0.2 to 2.3 and of OFC. A tag that is none of these but one edit from
// one of them (a letter replaced, inserted or deleted, two neighbours swapped; a dot is one more
// character, so "NAM." and ".NAME" are damaged names) is a damaged name; any other unknown tag,
// with a dot (an extension, as "INTU.USERID") or without (a bank's own name, as "TRNTYPEDESC"),
// is passed over with its value.

#include <QStringView>

// Whether name (upper case, without brackets or "/") is an element of OFX or OFC, or the name of
// an element a real bank writes without the dot of an extension.
bool IsOfxElementName(QStringView name);

// Whether name (upper case, without brackets or "/") is no element name but one edit from one.
bool IsNearOfxElementName(QStringView name);

// Whether name is an element that a transaction aggregate of OFX holds, at any depth.
bool IsOfxTransactionElementName(QStringView name);

// The length of the longest name that IsOfxElementName accepts.
int LongestOfxElementName();
