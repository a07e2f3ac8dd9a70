#pragma once

#include "platform/DictionaryWriter.h"

#include <QString>

// Tells the person, once a run, in words, that the client's settings (or its saved password)
// can no longer be saved and why: a full disk, a read-only one, a folder without the right
// to write. The changes stay in the client and are saved as soon as the disk takes them
// again; only ending the client before then loses them.
namespace SaveFailureNotice {

inline constexpr int kAlertTag = 10011;

// Why a file in `folder` could not be written, for the person ("磁盘已满"...), from the
// system's error number; the system's own text for a number not named here.
QString reasonOf(int code, const QString& folder, const QString& systemText = QString());
// The alert's message for a failure.
QString messageOf(const DictionaryWriter::Failure& failure);

// Makes every settings and credential file's failure show the alert, on the main thread,
// the first time in this process.
void install();

} // namespace SaveFailureNotice
