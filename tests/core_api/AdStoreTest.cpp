// The ad list through the facade into the ad store, and its serial image downloads.
#include "ApiTestSupport.h"

#include "core/AdListInfoCenter.h"
#include "core/SettingKeys.h"
#include "core/WebServerController.h"

#include <QDir>
#include <QFile>

using namespace pavo::test;

namespace {

// Sends ad lists from the test server through the shared controller and checks what is left in the
// ad folder, the settings and the notification log. A list is stored and announced first, then its
// pictures are fetched and announced one by one, so the tests wait for the list and afterwards for
// the download engine to fall idle. The controller outlives a single test, while the server, the
// settings and the log are made anew for each.
class AdStoreTest : public ApiTest {
protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        // The ad folder is cleared by hand so that a list or picture left by an earlier test
        // cannot satisfy a check here.
        QDir(AdListInfoCenter::adInfoFolder()).removeRecursively();
    }
    WebServerController& api = WebServerController::sharedInstance();
    NotificationLog log{{"kNotificationAdListInfoFinish", "kNotificationAdImageFinish"}};

    std::string img(const std::string& name) { return server->baseUrl() + "/img/" + name; }
    // `listPosts` is the total since the log was made, not the number for this call: a second list
    // in the same test passes 2. On return the list is stored and the download queue is empty.
    void requestAds(const std::string& json, int listPosts)
    {
        server->setReply("config/ad_conf", json);
        api.requestHttpServer(0, 41, {{"data", WebServerController::configurationFlagData(41)}});
        ASSERT_TRUE(pumpUntil([&] { return log.count("kNotificationAdListInfoFinish") == listPosts; }));
        ASSERT_TRUE(api.imgDownloadEngine().waitUntilIdle(5000));
    }
};

} // namespace

TEST_F(AdStoreTest, ImagesDownloadOneAtATimeAndDuplicatesAreDropped)
{
    for (const char* f : {"a.png", "b.png", "c.png", "evil.png", "nopos.png"})
        server->serveFile(std::string("/img/") + f, std::string("bytes of ") + f, 80);
    // The entries cover the ways a picture is refused: id 7 as a number and as text give the same
    // key, one address is empty, one group name holds path steps, one entry has no "adpid" and one
    // address is not http. That leaves a.png and c.png.
    const std::string json = R"({"result":0,"flag":"AD1","data":{
        "000001":[{"adpid":"000001","adid":7,"img":")" + img("a.png") + R"(","adtype":"wap","name":"A"},
                  {"adpid":"000001","adid":"7","img":")" + img("b.png") + R"(","adtype":"in"},
                  {"adpid":"000001","adid":8,"img":")" + img("c.png") + R"("},
                  {"adpid":"000001","adid":9,"img":""}],
        "../../x":[{"adpid":"../../x","adid":1,"img":")" + img("evil.png") + R"("}],
        "000002":[{"adid":3,"img":")" + img("nopos.png") + R"("},
                  {"adpid":"000002","adid":4,"img":"file:///etc/passwd"}]}})";
    requestAds(json, 1);
    ASSERT_TRUE(pumpUntil([&] { return log.count("kNotificationAdImageFinish") == 2; }));
    // Waits a little longer, so that a surplus picture notification would arrive before the exact
    // counts below are checked.
    pumpFor(100);

    EXPECT_EQ(server->maxConcurrentFiles(), 1);
    EXPECT_EQ(server->fileHits("/img/a.png"), 1);
    EXPECT_EQ(server->fileHits("/img/b.png"), 0);  // same key "000001_7"
    EXPECT_EQ(server->fileHits("/img/c.png"), 1);
    EXPECT_EQ(server->fileHits("/img/evil.png"), 0);
    EXPECT_EQ(server->fileHits("/img/nopos.png"), 0);
    EXPECT_EQ(log.count("kNotificationAdImageFinish"), 2);
    EXPECT_EQ(settings::getAdInfoListFlag.value(), "AD1");

    const QString path = AdListInfoCenter::adImagePathWithKey("000001_7");
    ASSERT_FALSE(path.isNull());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("bytes of a.png"));
    // A key with path steps finds nothing, even though it ends in the key of a stored picture.
    EXPECT_TRUE(AdListInfoCenter::adImagePathWithKey("../adInfo/000001_7").isNull());

    const auto list = AdListInfoCenter::adInfoListWithType("000001");
    ASSERT_TRUE(list);
    // Duplicates are dropped from the downloads, not from the list: all four entries of "000001"
    // stay, and two of them have pictures.
    ASSERT_EQ(list->data.size(), 4);
    // "wap" becomes 2, "in" becomes 0 and a missing "adtype" becomes 1.
    EXPECT_EQ(list->data[0]->adTargetType, 2);
    EXPECT_EQ(list->data[1]->adTargetType, 0);
    EXPECT_EQ(list->data[2]->adTargetType, 1);
    EXPECT_EQ(list->imgPath.keys(), (QStringList{"000001_7", "000001_8"}));
    EXPECT_FALSE(AdListInfoCenter::adInfoListWithType(""));

    ASSERT_TRUE(AdListInfoCenter::adInfoWithType("000001", "8"));
    // Two entries share id 7; the lookup returns the first, since the second has no name.
    EXPECT_EQ(AdListInfoCenter::adInfoWithType("000001", "7")->adName, "A");  // "adid" 7 as a number
    EXPECT_FALSE(AdListInfoCenter::adInfoWithType("000001", "99"));
    EXPECT_FALSE(AdListInfoCenter::adInfoWithType("", "7"));
}

TEST_F(AdStoreTest, AnEmptyListRemovesEverythingAndStillAnnounces)
{
    server->serveFile("/img/a.png", "A");
    requestAds(R"({"result":0,"flag":"F","data":{"000001":[{"adpid":"000001","adid":1,"img":")" + img("a.png") +
                   R"("}]}})",
               1);
    ASSERT_TRUE(pumpUntil([&] { return log.count("kNotificationAdImageFinish") == 1; }));
    ASSERT_TRUE(QFile::exists(AdListInfoCenter::adInfoFilePath()));

    requestAds(R"({"result":0,"flag":"G","data":{}})", 2);
    // An empty list takes the whole folder with it, pictures included, yet its flag "G" is still
    // stored.
    EXPECT_FALSE(QDir(AdListInfoCenter::adInfoFolder()).exists());
    EXPECT_FALSE(SettingsStore::standard().contains("kAdImageCountInfo"));
    EXPECT_FALSE(AdListInfoCenter::adInfoListWithType("000001"));
    EXPECT_EQ(settings::getAdInfoListFlag.value(), "G");
}

TEST_F(AdStoreTest, FailuresAndNonZeroResultsLeaveTheStoredList)
{
    requestAds(R"({"result":0,"flag":"F","data":{"000001":[{"adpid":"000001","adid":1}]}})", 1);
    // A result of 5 and a reply with no result at all count alike as refusals; a missing result is
    // not read as 0.
    for (const char* reply : {R"({"result":5,"data":{}})", R"({"data":{}})"}) {
        server->setReply("config/ad_conf", reply);
        api.requestHttpServer(0, 41, {});
        // Refused replies post no list notification, so the end of the live request is the thing
        // to wait for.
        ASSERT_TRUE(pumpUntil([&] { return !api.hasLiveRequest(41); }));
    }
    server->setMode("config/ad_conf", TestApiServer::Mode::Drop);
    api.requestHttpServer(0, 41, {});
    ASSERT_TRUE(pumpUntil([&] { return !api.hasLiveRequest(41); }));
    EXPECT_EQ(log.count("kNotificationAdListInfoFinish"), 1);
    EXPECT_TRUE(AdListInfoCenter::adInfoListWithType("000001"));
    EXPECT_EQ(settings::getAdInfoListFlag.value(), "F");
}

TEST_F(AdStoreTest, ADownloadRunningWhenTheListIsReplacedSavesNothing)
{
    server->serveFile("/img/slow.png", "OLD", 1000);
    requestAds(R"({"result":0,"data":{"000001":[{"adpid":"000001","adid":1,"img":")" + img("slow.png") + R"("}]}})",
               1);
    // waitUntilIdle above let it finish; queue it again and replace the list mid-fetch.
    ASSERT_TRUE(api.downloadWithUrl(QString::fromStdString(img("slow.png")), "000009_1"));
    // The second hit shows that the server has received the new fetch, so the list is replaced
    // while that download is under way.
    ASSERT_TRUE(pumpUntil([&] { return server->fileHits("/img/slow.png") == 2; }));
    ASSERT_TRUE(api.saveAdInfo({}));
    ASSERT_TRUE(api.imgDownloadEngine().waitUntilIdle(5000));
    // The key "000009_1" differs from the "000001_1" of the first fetch, so a picture found under
    // it could come only from the second. The folder must not be created again by the late bytes
    // either.
    EXPECT_TRUE(AdListInfoCenter::adImagePathWithKey("000009_1").isNull());
    EXPECT_FALSE(QDir(AdListInfoCenter::adInfoFolder()).exists());
}
