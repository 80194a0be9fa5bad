#pragma once
// Help > Check For Updates: one whole check, offer and update with the application object's
// addresses, then the result unless quiet.

void CheckForUpdatesNow(bool Quiet);
