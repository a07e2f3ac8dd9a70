#pragma once

// Shared by the recharge tests: RSA key pairs made for the test, the desktop's XDG folders
// made private to the test, small programs written as scripts, and waiting for a file
// another program writes.
#include "support/TestHome.h"
#include "support/WaitFor.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstdlib>

namespace recharge_test {

struct KeyPair {
    QString privatePem, publicPem;
    // The bodies alone: the form an operator's configuration often carries.
    QString privateBase64() const { return body(privatePem); }
    QString publicBase64() const { return body(publicPem); }

    static QString body(const QString& pem)
    {
        QString out;
        for (const QString& l : pem.split('\n'))
            if (!l.startsWith("-----"))
                out += l.trimmed();
        return out;
    }
};

inline KeyPair makeKeyPair()
{
    KeyPair k;
    EVP_PKEY* key = EVP_RSA_gen(1024);
    if (!key)
        return k;
    auto pem = [](auto write) {
        BIO* bio = BIO_new(BIO_s_mem());
        write(bio);
        char* data = nullptr;
        const long n = BIO_get_mem_data(bio, &data);
        QString out = QString::fromLatin1(data, n);
        BIO_free(bio);
        return out;
    };
    k.privatePem = pem([&](BIO* b) { PEM_write_bio_PrivateKey(b, key, nullptr, nullptr, 0, nullptr, nullptr); });
    k.publicPem = pem([&](BIO* b) { PEM_write_bio_PUBKEY(b, key); });
    EVP_PKEY_free(key);
    return k;
}

// The system's XDG folders replaced by empty ones of the test and the user's emptied (an
// earlier test of the process may have registered programs there), so that only what the
// test registers is found.
inline void privateDesktop()
{
    const QString home = pavo::test::testHome();
    QDir(qEnvironmentVariable("XDG_DATA_HOME") + "/applications").removeRecursively();
    QFile::remove(qEnvironmentVariable("XDG_CONFIG_HOME") + "/mimeapps.list");
    QDir(home).mkpath("system-data");
    QDir(home).mkpath("system-config");
    setenv("XDG_DATA_DIRS", qPrintable(home + "/system-data"), 1);
    setenv("XDG_CONFIG_DIRS", qPrintable(home + "/system-config"), 1);
}

inline QString writeFile(const QString& path, const QByteArray& bytes, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    f.close();
    if (executable)
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Waits (5 s at most, real time: another program writes it) for a file that ends with a
// line feed.
using pavo::test::waitForLine;

} // namespace recharge_test
