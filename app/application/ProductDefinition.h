#pragma once
// The product definition: the product's identity (platform/product/ProductIdentity.h) handed to
// the application object, with the version text and the addresses built on the maker's host.

#include "platform/product/ProductIdentity.h"

#include <QString>

namespace BusinessModel {

// Fills the application object (name, version, addresses, archive name) and sets the message
// title. Runs once; AppObject() runs it on first use, so calling it is only needed for the title.
void InitProductDefinition();

// Tests: every address is built on base (scheme, host and port, e.g. "http://127.0.0.1:8080")
// instead of the maker's host; an empty base goes back to the maker's host.
// The application object's addresses are updated at once.
void SetServiceBase(const QString &base);

// The HTTPS address of a path on the maker's host (or below a test base, when one is set).
QString ServiceAddress(const QString &path);

} // namespace BusinessModel

// The version text of the running executable, computed once.
QString AppVersionText();
