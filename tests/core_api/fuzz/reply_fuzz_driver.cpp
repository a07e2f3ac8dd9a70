// Runs the reply fuzz target over mutated and generated replies for a bounded time
// (PAVO_FUZZ_SECONDS, default 5). Any crash or sanitizer report fails the run.
#include "core/WebServerController.h"
#include "platform/DeviceInfo.h"
#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

// Defined in reply_fuzz.cpp. With C linkage the parameter types are not part of the symbol, so the
// linker would not notice if the two signatures drifted apart.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// Generated objects draw their keys from this list, and one object may get the same key twice.
const char* kKeys[] = {"result", "reason", "flag", "defaultconfig", "bootini", "upgradeinfo", "driect_call",
                       "sip_addr", "sip_port", "paytypes", "paykind", "appstore_goods", "price", "goods_id",
                       "goods_list", "adver_list", "image", "recommend_url", "wap_target_url", "wap_call_log", "url",
                       "onshow", "more_page_tips", "function_control", "fastMakeCallConfig", "makeTelephone_list",
                       "points_award_control", "isShow", "hidefunction", "data", "adpid", "adid", "img", "urls",
                       "bind_reward_info", "recommend_award", "content", "happylistArray", "new_version", "mandatory"};

// Declared ahead because objects and values build each other.
std::string randomValue(std::mt19937& rng, int depth);

std::string randomObject(std::mt19937& rng, int depth)
{
    std::string s = "{";
    const int n = int(rng() % 6);
    for (int i = 0; i < n; ++i) {
        if (i)
            s += ",";
        s += "\"" + std::string(kKeys[rng() % (sizeof kKeys / sizeof *kKeys)]) + "\":" + randomValue(rng, depth + 1);
    }
    return s + "}";
}

std::string randomValue(std::mt19937& rng, int depth)
{
    // Below depth 7 three of the eight choices open an array or object. From depth 7 on only the
    // five scalar cases remain, so the recursion ends.
    switch (depth > 6 ? rng() % 5 : rng() % 8) {
    case 0:
        return "null";
    case 1:
        return std::to_string(int(rng() % 2000) - 1000);
    case 2:
        // 1e308 is close to the largest double, so it fits no integer type a reader might convert
        // it to.
        return rng() % 2 ? "1e308" : "-0.5";
    case 3:
        return "\"" + std::string(rng() % 2 ? "appear" : "../x") + "\"";
    case 4:
        return rng() % 2 ? "true" : "\"\"";
    case 5:
    case 6: {
        std::string s = "[";
        const int n = int(rng() % 4);
        for (int i = 0; i < n; ++i)
            s += (i ? "," : "") + randomValue(rng, depth + 1);
        return s + "]";
    }
    default:
        return randomObject(rng, depth);
    }
}

// Makes one to four edits: overwrite a byte, erase up to eight, insert a JSON character or cut off
// the tail. A cut at position 0 empties the string, and the loop must then stop, because the next
// position is taken modulo the size.
void mutate(std::string& s, std::mt19937& rng)
{
    const int edits = 1 + int(rng() % 4);
    for (int i = 0; i < edits && !s.empty(); ++i) {
        const size_t at = rng() % s.size();
        switch (rng() % 4) {
        case 0:
            s[at] = char(rng());
            break;
        case 1:
            s.erase(at, 1 + rng() % 8);
            break;
        case 2:
            s.insert(at, 1, "{}[]\",:0\\"[rng() % 9]);
            break;
        default:
            s.resize(at);
            break;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    // Set before the application object and the stores exist, so that files go to the temporary
    // directory and not to the user's own.
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "HOME"})
        qputenv(var, home.path().toUtf8());
    QCoreApplication app(argc, argv);
    SettingsStore::setStandard(std::make_shared<SettingsStore>(
        home.filePath("settings.plist"), CredentialStore::createFileStore(home.filePath("cred.plist"))));
    auto device = std::make_shared<FixedDeviceInfo>();
    device->network_ = NetworkKind::Cellular;  // no recharge-ad image download from fuzzed addresses
    DeviceInfo::install(device);

    // Fractions are accepted. Text that is not a number reads as 0, and then no input is run.
    const double seconds = qEnvironmentVariableIsSet("PAVO_FUZZ_SECONDS")
                               ? qEnvironmentVariable("PAVO_FUZZ_SECONDS").toDouble()
                               : 5.0;
    // The fixed seed makes one build produce the same inputs in the same order; the time limit
    // decides how many of them are run.
    std::mt19937 rng(12345);
    QElapsedTimer t;
    t.start();
    long runs = 0;
    while (t.elapsed() < qint64(seconds * 1000)) {
        // Three in four inputs are objects that start with result 0. substr(1) drops the opening
        // brace of the random object, so {"flag":true} becomes {"result":0,"flag":true}. An empty
        // object leaves a trailing comma, which is malformed input for the parser.
        std::string input = rng() % 4 ? "{\"result\":0," + randomObject(rng, 0).substr(1) : randomValue(rng, 0);
        if (rng() % 2)
            mutate(input, rng);
        if (rng() % 16 == 0) {  // plain random bytes too
            input.resize(rng() % 64);
            for (char& c : input)
                c = char(rng());
        }
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
        ++runs;
    }
    std::printf("reply fuzz: %ld inputs in %.1f s, no crash\n", runs, t.elapsed() / 1000.0);
    return 0;
}
