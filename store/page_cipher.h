// How the database's pages are encrypted and checked: the engine's own OpenSSL routines, with the
// cipher and the HMAC fetched and keyed once per connection instead of once per page. The file is
// the same byte for byte: AES-256-CBC, a fresh random IV per page written, HMAC over the page.
#pragma once

namespace zuvo::store {

// Makes the connections keyed after it use these routines; a connection keyed before keeps the
// engine's. Safe to call before every keying, from any thread. Does nothing in a build whose
// engine has no codec.
void use_keyed_page_cipher();

// Puts the engine's own routines back for the connections keyed after it (for comparing files
// written by each).
void use_engine_page_cipher();

// Whether connections keyed from now on use the routines here.
bool keyed_page_cipher_in_use();

}  // namespace zuvo::store
