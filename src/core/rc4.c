/*
 * Runs RC4 over byte buffers and carries cipher bytes as hex text. Encrypting a text ciphers it
 * and then writes hex; decrypting reads the hex and applies the same cipher again, since RC4
 * undoes itself under the same key. No cipher state outlives a call.
 */
#include "core/rc4.h"

// The cipher itself is OpenSSL's, as in the engine's datagram scrambler: one RC4 for the
// whole client. The low-level call needs no legacy provider (EVP would), at the price of
// a deprecation notice.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/rc4.h>

#include <limits.h>
#include <stdlib.h>
#include <string.h>

int rc4_crypt(const unsigned char* in, size_t inlen, const unsigned char* key, size_t keylen, unsigned char* out,
              size_t* outlen)
{
    // RC4_set_key takes the length as an int, hence the upper limit.
    if (!key || keylen == 0 || keylen > INT_MAX)
        return -1;
    // A missing buffer counts as success with no output, unlike a bad key.
    if (!in || !out) {
        if (outlen)
            *outlen = 0;
        return 0;
    }
    RC4_KEY state;
    RC4_set_key(&state, (int)keylen, key);
    RC4(&state, inlen, in, out);
    if (outlen)
        *outlen = inlen;
    return 0;
}

char* bytes_to_upper_hex(const unsigned char* bytes, size_t count)
{
    static const char digits[] = "0123456789ABCDEF";
    if (!bytes && count)
        return NULL;
    // Two digits for each byte and the NUL; a count of 0 gives "".
    char* out = malloc(2 * count + 1);
    if (!out)
        return NULL;
    for (size_t i = 0; i < count; ++i) {
        out[2 * i] = digits[bytes[i] >> 4];
        out[2 * i + 1] = digits[bytes[i] & 0x0F];
    }
    out[2 * count] = '\0';
    return out;
}

// The letter, 'A' or 'a', fixes the one case accepted, so mixed case fails. With 'A', "4F" gives 4
// * 16 + 15 = 79.
static unsigned char* hex_to_bytes(const char* text, size_t* outlen, char letter)
{
    if (!text)
        return NULL;
    const size_t len = strlen(text);
    if (len == 0 || len % 2)
        return NULL;
    // The spare byte holds a closing NUL that outlen does not count.
    unsigned char* out = malloc(len / 2 + 1);
    if (!out)
        return NULL;
    for (size_t i = 0; i < len / 2; ++i) {
        int v[2];
        for (int k = 0; k < 2; ++k) {
            const char c = text[2 * i + (size_t)k];
            if (c >= '0' && c <= '9')
                v[k] = c - '0';
            else if (c >= letter && c <= letter + 5)
                v[k] = c - letter + 10;
            else {
                free(out);
                return NULL;
            }
        }
        out[i] = (unsigned char)(v[0] * 16 + v[1]);
    }
    out[len / 2] = 0;
    if (outlen)
        *outlen = len / 2;
    return out;
}

unsigned char* upper_hex_to_bytes(const char* text, size_t* outlen) { return hex_to_bytes(text, outlen, 'A'); }
unsigned char* lower_hex_to_bytes(const char* text, size_t* outlen) { return hex_to_bytes(text, outlen, 'a'); }

char* rc4_encrypt_to_hex(const char* text, const char* key)
{
    if (!text || !key || !*key)
        return NULL;
    const size_t len = strlen(text);
    // The extra byte keeps the request above zero for an empty text, where malloc may return NULL
    // and look like a failure.
    unsigned char* cipher = malloc(len + 1);
    if (!cipher)
        return NULL;
    size_t outlen = 0;
    if (rc4_crypt((const unsigned char*)text, len, (const unsigned char*)key, strlen(key), cipher, &outlen) != 0) {
        free(cipher);
        return NULL;
    }
    // Cipher bytes may contain NUL, so the length comes from outlen and not from strlen.
    char* hex = bytes_to_upper_hex(cipher, outlen);
    free(cipher);
    return hex;
}

char* rc4_decrypt_from_hex(const char* hex, const char* key)
{
    if (!hex || !key || !*key)
        return NULL;
    const size_t len = strlen(hex);
    if (len % 2)
        return NULL;
    size_t n = 0;
    // A text of digits alone, such as "1234", already decodes in the first try. An empty text
    // skips both tries and ends as "" below.
    unsigned char* bytes = len ? upper_hex_to_bytes(hex, &n) : NULL;
    if (len && !bytes)
        bytes = lower_hex_to_bytes(hex, &n);
    if (!bytes) {
        char* empty = malloc(1);
        if (empty)
            empty[0] = '\0';
        return empty;
    }
    unsigned char* plain = malloc(n + 1);
    if (!plain) {
        free(bytes);
        return NULL;
    }
    rc4_crypt(bytes, n, (const unsigned char*)key, strlen(key), plain, &n);
    plain[n] = '\0';
    free(bytes);
    return (char*)plain;
}
