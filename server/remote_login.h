// Who may do what when the server listens beyond loopback: anyone who
// reaches it may print and follow their jobs, as on any network printer;
// administration, maintenance and other people's jobs need a login,
// checked by PAM, over TLS.
#pragma once

#include <string>

#include <pappl/pappl.h>

namespace ktr::server {

// The admin group name given to PAPPL, so that the authorisation callback
// can tell administration (asked with this group) from printing (asked
// with none). "none" also tells PAPPL that no system group is meant.
inline constexpr char kAdminMarker[] = "none";

// PAPPL's authorisation callback beyond loopback; `data` is the PAM
// service's name (a `std::string` that outlives the system).
http_status_t AuthorizeRemote(pappl_client_t* client, const char* group, gid_t groupId, void* data);

} // namespace ktr::server
