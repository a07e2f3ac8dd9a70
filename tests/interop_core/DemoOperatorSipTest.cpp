// The demo operator's SIP side on loopback: kamailio behind the relay lets the operator's
// accounts (the demo account and every subscriber who registered since, and only they)
// register and call, each with its password as it stands after a change, and the far end
// answers every call and echoes the voice. pavo-call stands for the client.
#include "engine/media/wav_file.h"
#include "localplatform/LocalPlatform.h"
#include "localplatform/demo/DemoOperator.h"
#include "localplatform/process/PeerProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace localplatform;

// The operator's server key, under which the password change enciphers both passwords.
constexpr char kPasswordKey[] = "demo-server-key";

// Fixture that gives each test an operator and a run directory of its own, so a password changed
// or a subscriber added in one test is not there in the next. Tests go through call(), which runs
// one client process to its end and leaves what it printed in output.
class DemoOperatorSip : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests can take a started
    // operator for granted.
    void SetUp() override
    {
        dir = make_run_dir("pavo-demo-sip");
        ASSERT_FALSE(dir.empty());
        // The operator gets the same key that the tests encipher passwords with; with different
        // keys the password changes could not be read.
        demo = std::make_unique<DemoOperator>(ApiServer::testKeys(), std::string(), kPasswordKey);
        DemoOperator::Options options;
        options.dir = dir;
        const std::string why = demo->start(options);
        ASSERT_TRUE(why.empty()) << why;
    }
    void TearDown() override
    {
        // The operator stops before its directory is removed, since it was started with that
        // directory as its own.
        demo->stop();
        if (!HasFailure())
            std::filesystem::remove_all(dir);
        else
            std::cerr << "logs kept in " << dir << "\n";
    }
    // Runs the client once and returns its exit status: -1 when it did not start or did not end
    // within 40 s, 127 when it could not be executed. The options in extra follow the fixed ones.
    int call(const std::string& user, const std::string& password, const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> argv = {PAVO_CALL_PATH, "--proxy", "127.0.0.1:" + std::to_string(demo->voicePort()),
                                         "--user", user, "--password", password, "--call", "13800138000",
                                         "--hangup-after", "2", "--local-ip", "127.0.0.1", "--timeout", "20"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        PeerProcess p;
        // EXPECT and not ASSERT, because ASSERT returns without a value and this method returns an
        // int. The run number keeps the logs apart: starting a process truncates its log file.
        EXPECT_TRUE(p.start(argv, dir + "/pavo-call-" + std::to_string(++runs) + ".log", dir));
        const int status = p.wait_exit(40000);
        output = p.log();
        return status;
    }

    // Each call overwrites output, so a check of it must come before the next call.
    std::string dir, output;
    int runs = 0;
    std::unique_ptr<DemoOperator> demo;
};

} // namespace

TEST_F(DemoOperatorSip, TheDemoAccountCallsTwiceAndHearsItsVoiceBack)
{
    const auto& account = demo_account();
    std::vector<int16_t> sent;
    // Three seconds of an 800 Hz tone at 8000 samples a second: ten samples a period, with a peak
    // of 10000, well inside 16 bits.
    for (int i = 0; i < 8000 * 3; ++i)
        sent.push_back(int16_t(std::lround(10000 * std::sin(2 * M_PI * 800 * i / 8000.0))));
    const std::string in = dir + "/sent.wav", out = dir + "/back.wav";
    ASSERT_TRUE(wav_write(in, 8000, 1, sent));
    // Two calls on one registration: the far end keeps answering.
    ASSERT_EQ(call(account.uid, account.password, {"--calls", "2", "--audio-in", in, "--audio-out", out}), 0)
        << output;
    size_t connected = 0;
    // Each search starts one past the last match, so every answered call is counted, where a
    // single find would pass with one.
    for (size_t at = output.find("state=4 code=200"); at != std::string::npos; at = output.find("state=4 code=200", at + 1))
        ++connected;
    EXPECT_EQ(connected, 2u) << output;

    wav_audio back;
    std::string why;
    ASSERT_TRUE(wav_read(out, back, &why)) << why;
    double energy = 0;
    for (int16_t s : back.samples)
        energy += double(s) * s;
    // Root mean square of what came back. The tone sent has about 7071 (10000 / √2), so 200 tells
    // voice from near silence without asking for its exact level. The divisor is at least 1, so an
    // empty recording gives 0 and fails.
    EXPECT_GT(std::sqrt(energy / double(std::max<size_t>(back.samples.size(), 1))), 200) << "no voice came back";
}

// One thing is wrong at a time: first the password of a known account, then the account with a
// password that is good for another. Both must end in exit status 3 with a 403 printed.
TEST_F(DemoOperatorSip, AnotherAccountOrAWrongPasswordIsRefused)
{
    const auto& account = demo_account();
    EXPECT_EQ(call(account.uid, "654321"), 3) << output;
    EXPECT_NE(output.find("code=403"), std::string::npos) << output;
    EXPECT_EQ(call("10002", account.password), 3) << output;
    EXPECT_NE(output.find("code=403"), std::string::npos) << output;
}

TEST_F(DemoOperatorSip, AfterAPasswordChangeTheNewPasswordRegistersAndTheOldOneIsRefused)
{
    const auto& account = demo_account();
    // Passwords travel as RC4 output in upper-case hex, which fits a form body unescaped: the six
    // characters of 654321 become twelve digits.
    const auto enciphered = [](const std::string& password) {
        return ApiServer::hexUpper(ApiServer::rc4(password, kPasswordKey));
    };
    const std::string reply = demo->accountChanges().changePassword(
        account.uid, "old_passwd=" + enciphered(account.password) + "&new_passwd=" + enciphered("654321"));
    // Fatal, since the calls below mean nothing if the change was not accepted.
    ASSERT_NE(reply.find("\"result\":0"), std::string::npos) << reply;

    EXPECT_EQ(call(account.uid, account.password), 3) << output;
    EXPECT_NE(output.find("code=403"), std::string::npos) << output;
    EXPECT_EQ(call(account.uid, "654321"), 0) << output;
    EXPECT_NE(output.find("state=4 code=200"), std::string::npos) << output;
}

TEST_F(DemoOperatorSip, ASubscriberWhoRegisteredCallsAndAfterAPasswordChangeOnlyTheNewOnePasses)
{
    const auto enciphered = [](const std::string& password) {
        return ApiServer::hexUpper(ApiServer::rc4(password, kPasswordKey));
    };
    const std::string number = "13911112222";
    const std::string registered = demo->subscribers().phoneRegister("phone=" + number + "&device_id=test");
    ASSERT_NE(registered.find("\"result\":0"), std::string::npos) << registered;
    const std::string password = demo->subscribers().lastPasswordSentTo(number);
    // The client logs in with the uid from this record, not with the phone number that was
    // registered.
    DemoSubscribers::Record record;
    ASSERT_TRUE(demo->subscribers().find(number, &record));
    ASSERT_EQ(password.size(), 6u);

    EXPECT_EQ(call(record.uid, password), 0) << output;
    EXPECT_NE(output.find("state=4 code=200"), std::string::npos) << output;
    // Another subscriber's password is not this one's.
    EXPECT_EQ(call(record.uid, demo_account().password), 3) << output;
    EXPECT_NE(output.find("code=403"), std::string::npos) << output;

    const std::string changed = demo->accountChanges().changePassword(
        record.uid, "old_passwd=" + enciphered(password) + "&new_passwd=" + enciphered("a-new-one"));
    ASSERT_NE(changed.find("\"result\":0"), std::string::npos) << changed;
    // The old password is tried after the change was accepted, so a 403 here shows that it was
    // replaced and not merely joined by the new one.
    EXPECT_EQ(call(record.uid, password), 3) << output;
    EXPECT_NE(output.find("code=403"), std::string::npos) << output;
    EXPECT_EQ(call(record.uid, "a-new-one"), 0) << output;
    EXPECT_NE(output.find("state=4 code=200"), std::string::npos) << output;
}
