#pragma once

// RC4 over byte strings (OpenSSL's cipher), with its upper- and lower-case hex texts.
// Every returned buffer is a new allocation the caller releases with free(). Keys of
// length 0 are refused: the key schedule would divide by the key length.
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

int rc4_crypt(const unsigned char* in, size_t inlen, const unsigned char* key, size_t keylen, unsigned char* out,
              size_t* outlen);
char* bytes_to_upper_hex(const unsigned char* bytes, size_t count);
unsigned char* upper_hex_to_bytes(const char* text, size_t* outlen);
unsigned char* lower_hex_to_bytes(const char* text, size_t* outlen);
// RC4 of a NUL-terminated text under a NUL-terminated key, as upper-case hex; NULL for a
// missing or empty key or a missing text.
char* rc4_encrypt_to_hex(const char* text, const char* key);
// The NUL-terminated deciphered bytes of a hex text (upper-case tried first, then
// lower-case; "" when neither decodes); NULL for a missing text or key or an odd length.
char* rc4_decrypt_from_hex(const char* hex, const char* key);

#ifdef __cplusplus
}
#endif
