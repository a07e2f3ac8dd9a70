// Every command-line program of the project answers --help with its usage (exit 0) and
// refuses a bad argument with a message naming it (exit 64) before it starts any work;
// none dies of what it was given.
#include "localplatform/LocalPlatform.h"
#include "localplatform/process/PeerProcess.h"
#include "tool_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// What one finished program leaves behind. The status starts at -1, which is neither the 0 nor the
// 64 the tests ask for, so a program that could not be started fails its test instead of passing
// unnoticed.
struct Outcome {
    int status = -1;
    std::string output;
};

// A built program by target name, or a file of the source tree by its path there.
std::string program(const std::string& name)
{
    // The build's targets are looked up first, and any other name is joined to the source folder:
    // "scripts/build" becomes kSourceDir + "/scripts/build". Nothing here checks that the file
    // exists; available() answers that.
    const auto built = kBuiltPrograms.find(name);
    return built != kBuiltPrograms.end() ? built->second : std::string(kSourceDir) + "/" + name;
}

// Runs `argv` to its end in a folder made for this one run, so no run finds the log of an earlier
// one. It reports a failure only through the Outcome, which keeps its initial values when the
// folder or the process could not be made; the callers' expectations turn that into a test
// failure.
Outcome run(const std::vector<std::string>& argv)
{
    const std::string dir = localplatform::make_run_dir("pavo-tool-args");
    Outcome r;
    // With an empty `dir` the log path below would become "/out.log" at the root of the file
    // system, so the run ends here.
    if (dir.empty())
        return r;
    localplatform::PeerProcess p;
    if (p.start(argv, dir + "/out.log", dir)) {
        r.status = p.wait_exit(30000);
        // The log is copied only after the wait, when the program has had its time to write, and
        // before the folder that holds it is removed below.
        r.output = p.log();
    }
    std::filesystem::remove_all(dir);
    return r;
}

// One command line and the text expected of it. The text is looked for anywhere in the output,
// with upper and lower case told apart, so it can be a short piece of a longer message.
struct Case {
    std::string name;               // a target, or a path in the source tree
    // Without the program itself, which command() puts in front. The test of bad arguments reads
    // the first element for its trace, so a case there needs at least one.
    std::vector<std::string> args;
    std::string says;               // what the output holds
};

// Looks in the same two places as program(), so the two must change together. The tests pass over
// a name found in neither, so a new case must spell its target or path exactly to be run at all.
bool available(const std::string& name)
{
    return kBuiltPrograms.count(name) != 0 || std::filesystem::exists(std::string(kSourceDir) + "/" + name);
}

// Builds the whole argument list for run(): {"tools/sounds/make_end_tone.py", {"--bogus"}} gives
// python3, the script's full path and --bogus, while "scripts/build" or a built target is started
// by its own path.
std::vector<std::string> command(const Case& c)
{
    std::vector<std::string> argv;
    // The length is tested first because `size() - 3` is unsigned: for a shorter name it would
    // wrap to a huge position, and compare() would throw std::out_of_range.
    if (c.name.size() > 3 && c.name.compare(c.name.size() - 3, 3, ".py") == 0)
        argv.push_back("python3");
    argv.push_back(program(c.name));
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    return argv;
}

} // namespace

// Every program the build makes, as its targets name them (tool_paths.h, written from the
// build's targets: none is left out by a list kept by hand), and every script of the tree.
TEST(ToolArguments, HelpPrintsTheUsageAndExitsZero)
{
    std::vector<Case> cases;
    // Each built program must name itself by its target name, as in "usage: pavo-call"; a new
    // target is therefore held to this without an entry here.
    for (const auto& [name, path] : kBuiltPrograms)
        cases.push_back({name, {"--help"}, "usage: " + name});
    // The scripts word their help each in its own way, so each brings the piece of text to look
    // for, and a reworded help text needs its entry changed too.
    const std::vector<Case> scripts = {
        {"bench/side_by_side/side_by_side.sh", {"--help"}, "usage: "},
        {"tools/emodel-table/gen_delay_table.py", {"--help"}, "delay-impairment table"},
        {"tools/pinyin_table/make_pinyin_table.py", {"--help"}, "Usage: make_pinyin_table.py"},
        {"tools/sounds/make_end_tone.py", {"--help"}, "usage: make_end_tone.py"},
        {"tools/screen-habits/screen_habits.py", {"--help"}, "usage: screen_habits.py"},
        {"scripts/bootstrap", {"--help"}, "scripts/bootstrap [LIST...]"},
        {"scripts/build", {"--help"}, "scripts/build [--target TARGET...]"},
        {"scripts/sanitizer-test", {"--help"}, "scripts/sanitizer-test thread|address BUILD_DIR TARGET"},
        {"scripts/test-costs", {"--help"}, "scripts/test-costs seed BUILD_DIR"},
        {"scripts/time-test", {"-h"}, "scripts/time-test [--cores"},
        {"tools/function-size/function_size.py", {"--help"}, "usage: function_size.py"},
        {"run", {"--help"}, "./run info"},
        {"test", {"--help"}, "./test [CTEST_ARGUMENTS...]"},
    };
    cases.insert(cases.end(), scripts.begin(), scripts.end());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!available(c.name))
            continue; // a script of a tool this tree does not have
        const Outcome r = run(command(c));
        // EXPECT rather than ASSERT: one program's failure does not stop the loop, so a single run
        // of the test shows all that fail.
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
}

// Every program the build makes refuses an option it does not have with exit status 64 before
// it starts any work (what each says of it is held below, program by program).
TEST(ToolArguments, EveryProgramRefusesAnUnknownOption)
{
    // A loop over an empty or nearly empty map would pass without having tested anything; at least
    // 21 programs must be there.
    EXPECT_GT(kBuiltPrograms.size(), 20u);
    for (const auto& [name, path] : kBuiltPrograms) {
        SCOPED_TRACE(name);
        // The map already holds the path of a built program, so neither command() nor available()
        // is needed here.
        const Outcome r = run({path, "--no-such-option"});
        EXPECT_EQ(r.status, 64) << r.output;
    }
}

TEST(ToolArguments, ABadArgumentIsRefusedWithAMessageNamingIt)
{
    // Where a value has two parts, a case spoils one at a time: "-1@40" has a level outside -3 to
    // -80 with a good delay, and "-6@300" a good level with a delay over 150. Each message can
    // thus be tied to its own check. Numbers are tried beyond their range as well as words in
    // their place, such as port 70000, above the highest possible 65535.
    const std::vector<Case> cases = {
        {"pavo-call", {"--timeout", "soon"}, "--timeout soon"},
        {"pavo-call", {"--bogus"}, "--bogus is not an option"},
        {"pavo-call", {"--room-echo", "6@40"}, "--room-echo 6@40: the level must be -3 to -80 dB"},
        {"pavo-call", {"--room-echo", "-6@5"}, "--room-echo -6@5: the delay must be 20 to 150 ms"},
        {"pavo-direct-call", {"--room-echo", "-1@40"}, "--room-echo -1@40: the level must be -3 to -80 dB"},
        {"pavo-direct-call", {"--room-echo", "-6@300"}, "--room-echo -6@300: the delay must be 20 to 150 ms"},
        {"pavo-direct-call", {"--room-echo", "loud"}, "--room-echo loud"},
        {"pavo-direct-call", {"--tone", "loud"}, "--tone loud"},
        {"pavo-direct-call", {"--seconds", "0"}, "--seconds 0"},
        {"pavo-direct-call", {"--bogus"}, "unknown argument --bogus"},
        {"pavo-direct-call", {"--keep"}, "--keep needs a value"},
        {"pavo-info", {"bogus"}, "unexpected arguments: bogus"},
        {"pavo-sip-relay", {"0", "x"}, "not a port number: x"},
        {"pavo-sip-relay", {"70000", "5060"}, "not a port number: 70000"},
        {"pavo-api-server", {"--port", "-1"}, "--port -1"},
        {"pavo-api-server", {"--fixtures", "/nonexistent-folder"}, "not a folder"},
        {"make_region_data", {"out.dat", "--bogus"}, "usage: make_region_data"},
        {"call_setup_bench", {"0"}, "CALLS 0"},
        {"engine_idle_bench", {"0"}, "SECONDS 0"},
        {"contact_load_bench", {"10", "x"}, "RUNS x"},
        {"contact_search_bench", {"abc"}, "CONTACTS abc"},
        {"contact_search_bench", {"0"}, "CONTACTS 0"},
        {"media_latency_bench", {"5", "15"}, "DEVICE_PERIOD_MS 15"},
        {"media_latency_bench", {"1", "2", "3"}, "too many arguments"},
        {"voice_engine_bench", {"5", "everything"}, "everything"},
        {"voice_engine_bench", {"ten"}, "CALL_SECONDS ten"},
        {"sip_flood_bench", {"fast"}, "RATE fast"},
        {"ui_bench", {"5"}, "RUNS 5"},
        {"dialtab_bench", {"many"}, "CONTACTS many"},
        {"dialtab_bench", {"10", "0"}, "ROUNDS 0"},
        {"markup_bench", {"0"}, "RUNS 0"},
        {"markup_bench", {"1", "2"}, "too many arguments"},
        {"message_centre_bench", {"0"}, "MESSAGES 0"},
        {"main_thread_bench", {"0"}, "RUNS 0"},
        {"main_thread_bench", {"1", "2"}, "too many arguments"},
        {"handover_bench", {"0"}, "STARTS 0"},
        {"handover_bench", {"--parallel", "99"}, "--parallel 99"},
        {"pavo-paint-images", {"a", "b"}, "too many arguments"},
        {"pavo-paint-demo-ads", {"--bogus"}, "unknown option"},
        {"pavo-client", {"--api-server", "ftp://127.0.0.1/"}, "--api-server ftp://127.0.0.1/"},
        {"pavo-client", {"--voice-proxy", "127.0.0.1"}, "--voice-proxy 127.0.0.1"},
        {"pavo-client", {"--data-folder", "/etc/hostname"}, "not a folder"},
        {"pavo-client", {"--bogus"}, "unknown argument --bogus"},
        {"pavo-client", {"no link here"}, "no link here: not a URL"},
        {"pavo-client", {"adspace://a", "adspace://b"}, "unknown argument adspace://b"},
        {"bench/side_by_side/side_by_side.sh", {"--seconds", "x"}, "--seconds x"},
        {"bench/side_by_side/side_by_side.sh", {"--only", "baresip"}, "--only baresip"},
        {"tools/emodel-table/gen_delay_table.py", {"extra"}, "takes no arguments"},
        {"tools/sounds/make_end_tone.py", {"a.wav", "b.wav"}, "too many arguments"},
        {"tools/sounds/make_end_tone.py", {"--bogus"}, "--bogus is not an option"},
        {"tools/screen-habits/screen_habits.py", {"--bogus"}, "unknown argument --bogus"},
        {"tools/screen-habits/screen_habits.py", {"--root", "/nonexistent-folder"}, "/nonexistent-folder"},
        {"scripts/bootstrap", {"nope"}, "nope: not a package list"},
        {"scripts/build", {"stray"}, "stray: not an option"},
        {"scripts/build", {"--bogus"}, "--bogus: not an option"},
        {"scripts/sanitizer-test", {"memory", "dir", "target"}, "unknown sanitizer memory"},
        {"scripts/sanitizer-test", {"thread"}, "scripts/sanitizer-test --build"},
        {"scripts/test-costs", {"seed"}, "scripts/test-costs seed BUILD_DIR"},
        {"scripts/time-test", {"--bogus"}, "unknown option --bogus"},
        {"tools/function-size/function_size.py", {"--bogus"}, "unknown option --bogus"},
        {"run", {"bogus"}, "bogus: not a command"},
        {"pavo-demo-platform", {"--bogus"}, "unknown argument --bogus"},
        {"pavo-demo-platform", {"--keep"}, "--keep needs a folder"},
        {"pavo-tour", {"--out"}, "--out needs a folder"},
        {"pavo-tour", {"--bogus"}, "unknown argument --bogus"},
        {"hostile_input_bench", {"everything"}, "everything: not a mode"},
        {"hostile_input_bench", {"reply", "twice"}, "too many arguments"},
        {"startup_bench", {"0"}, "RUNS 0"},
        {"startup_bench", {"5", "--client", "/nonexistent-program"}, "/nonexistent-program"},
        {"startup_bench", {"--sessions", "9"}, "--sessions 9"},
        {"startup_call_driver", {"--bogus", "x"}, "unknown option --bogus"},
        {"startup_call_driver", {"--sessions", "9"}, "--sessions 9"},
        {"startup_call_driver", {"--account", "1"}, "--data-folder, --api-server and --account are needed"},
    };
    for (const Case& c : cases) {
        // Many programs have several cases, so the trace adds the first argument to tell them
        // apart, as in "pavo-call --timeout".
        SCOPED_TRACE(c.name + " " + c.args.front());
        if (!available(c.name))
            continue;
        const Outcome r = run(command(c));
        // The status and the text are checked separately: a program may refuse with 64 yet not say
        // what was wrong, or name the argument and still exit with another status, and either one
        // fails.
        EXPECT_EQ(r.status, 64) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
}
