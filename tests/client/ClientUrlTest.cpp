// A URL on the command line (as the desktop's URL handler passes it) is kept for the
// delegate; anything that is not a URL, or a second one, is refused.
#include "client/ClientLaunch.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

int parse(std::vector<const char*> args, ClientOptions* options)
{
    args.insert(args.begin(), "pavo-client");
    return parseClientOptions(int(args.size()), const_cast<char**>(args.data()), options);
}

} // namespace

TEST(ClientUrl, TheCommandLinesUrlIsKeptForTheLaunch)
{
    ClientOptions options;
    EXPECT_EQ(parse({"--report-first-frame", "adspace://inline?param=%7B%22page%22%3A2000%7D"}, &options), -1);
    EXPECT_EQ(options.openUrl, "adspace://inline?param=%7B%22page%22%3A2000%7D");
    EXPECT_TRUE(options.reportFirstFrame);

    ClientOptions none;
    EXPECT_EQ(parse({}, &none), -1);
    EXPECT_TRUE(none.openUrl.isEmpty());

    ClientOptions bad;
    EXPECT_EQ(parse({"no link here"}, &bad), 64);
    ClientOptions two;
    EXPECT_EQ(parse({"pavo://a", "pavo://b"}, &two), 64);
}
