#pragma once

#include <QImage>
#include <QString>

// The subscriber's head photo: "head.png" in the account's folder. A photo is made square
// (its centre) and scaled down to kSide pixels before it is stored, so a camera's 6000 x 4000
// picture costs a few kilobytes; the file is replaced atomically, so a stop half-way leaves
// the old photo. Reading checks the picture's size before decoding it.
class UserHeadStore {
public:
    UserHeadStore() = delete;

    static constexpr int kSide = 180;  // twice the 90-point card photo
    static constexpr char kFileName[] = "head.png";

    // The file of an account; null for an account id that cannot be a folder name.
    static QString pathFor(const QString& accountId);
    // Stores the photo of an account; false (and nothing changed) for a null image, an empty
    // or unusable account id, a folder that cannot be made or a write that fails.
    static bool saveUserHead(const QImage& image, const QString& accountId);
    // The stored photo of an account; null when there is none or it is no picture.
    static QImage createUserHead(const QString& accountId);
    // The centre square of a picture at kSide pixels (smaller pictures are not enlarged).
    static QImage squared(const QImage& image);
};
