#pragma once

// Internal to the data layer: the PostgreSQL client library, opened on first use.

namespace Kavo::Data::Detail {

// Opens the client library once per process; raises DatabaseException naming it when it
// cannot be opened (every later call raises the same).
void LoadClientLibrary();

} // namespace Kavo::Data::Detail
