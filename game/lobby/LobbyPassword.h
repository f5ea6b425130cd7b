// The stored password of a lobby account. The settings file holds it as the marker "kvpw1:" and
// hex text of a 12-byte nonce, the AES-256-GCM text of the password and its 16-byte tag, under a
// random key of this user's own, kept in the file "lobby.key" (owner-only) of the user's settings
// folder. A value without the marker is a password an earlier version stored in clear: it is
// used as it is and stored protected the next time. A value with the marker that does not open
// with this user's key (another user's, or damaged) reads empty.
#pragma once

#include <string>

constexpr const char* kProtectedPasswordMarker = "kvpw1:";

// The protected text of a password; empty when the key cannot be made or read (then nothing
// is to be stored), or for an empty password.
std::string ProtectLobbyPassword(const char* pszPassword);
// The password of a stored value (see above).
std::string ReadStoredLobbyPassword(const char* pszStored);
bool IsProtectedLobbyPassword(const char* pszStored);
