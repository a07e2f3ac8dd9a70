#pragma once

#include <QString>

// One queued image download of the ad store.
struct DownloadOperation {
    QString downloadUrl;
    QString downloadKey;
    quint64 generation = 0;  // the engine's cancel generation it was queued in
};
