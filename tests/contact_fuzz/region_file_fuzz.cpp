// Fuzz target for the region-file loader: any bytes must be either refused with
// a reason or loaded into data that every query can walk, never read outside
// the input.
#include "contact/PhoneOnwerShipEngine.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>

namespace {

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

const char* const kNumbers[] = {
    "008613800138000", "008613900501234", "00860101234567", "0086075512345678", "0086020123456",
    "0012125551234",   "00441234567",     "0085212345678",  "+7495123456",      "008618600001234",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool once = (qInstallMessageHandler(quiet), true);
    (void)once;
    // A copy owned by the test, so that reads past `size` are caught.
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    PhoneOnwerShipEngine engine;
    const bool loaded = engine.loadDataWithBytes(bytes);
    if (loaded == engine.lastError().isEmpty() && loaded == engine.bLoadDataFinished()) {
        for (const char* n : kNumbers) {
            (void)engine.getPhoneOnwerShipWithNumber(n, true);
            (void)engine.getPhoneOnwerShipWithNumber(n, false);
            (void)engine.getCityCode(n, true);
        }
        for (int k : {1300000, 1380013, 1399999, 0, 9999999})
            (void)engine.binarySearch(k);
        return 0;
    }
    __builtin_trap();  // the load's outcome and its flags disagree
}
