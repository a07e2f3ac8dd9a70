#include "call/CallManager.h"

#include "call/SelectVPSController.h"
#include "engine/api/linphonec.h"
#include "engine/conductor/mirn_engine.h"
#include "platform/NotificationCenter.h"
#include "platform/Resources.h"
#include "platform/Scheduler.h"
#include "platform/SoundDevices.h"
#include "platform/SoundPlayer.h"

#include <QFileInfo>
#include <QLoggingCategory>

#include <cstring>

#include <malloc.h>

Q_LOGGING_CATEGORY(lcCall, "pavo.call")

namespace {

// How long after a call ends its memory is handed back: by then the engine's threads have
// let go of the call's voice, codec and echo-control state.
constexpr qint64 kGiveBackAfterCallMs = 2000;

} // namespace

CallManager& CallManager::shareInstance()
{
    // A function-local static is created once, under the runtime's own lock.
    static CallManager* instance = new CallManager();
    return *instance;
}

CallManager::CallManager() = default;

CallManager::~CallManager() = default;

#define PAVO_PROPERTY(Type, getter, setter, field)                                                                     \
    Type CallManager::getter() const                                                                                   \
    {                                                                                                                  \
        std::lock_guard lk(mutex_);                                                                                    \
        return field;                                                                                                  \
    }                                                                                                                  \
    void CallManager::setter(const Type& v)                                                                            \
    {                                                                                                                  \
        std::lock_guard lk(mutex_);                                                                                    \
        field = v;                                                                                                     \
    }

PAVO_PROPERTY(QString, platform, setPlatform, platform_)
PAVO_PROPERTY(QString, name, setName, name_)
PAVO_PROPERTY(QString, version, setVersion, version_)
PAVO_PROPERTY(QString, server_addr, setServer_addr, serverAddr_)
PAVO_PROPERTY(QString, userId, setUserId, userId_)
PAVO_PROPERTY(QString, userPwd, setUserPwd, userPwd_)
PAVO_PROPERTY(QString, userDisplay, setUserDisplay, userDisplay_)
PAVO_PROPERTY(QString, callNumber, setCallNumber, callNumber_)
#undef PAVO_PROPERTY

int CallManager::bRegisterFlag() const
{
    std::lock_guard lk(mutex_);
    return bRegisterFlag_;
}
void CallManager::setBRegisterFlag(int v)
{
    std::lock_guard lk(mutex_);
    bRegisterFlag_ = v;
}
bool CallManager::isCalling() const
{
    std::lock_guard lk(mutex_);
    return isCalling_;
}
void CallManager::setIsCalling(bool v)
{
    std::lock_guard lk(mutex_);
    isCalling_ = v;
}
bool CallManager::isLoudSpeak() const
{
    std::lock_guard lk(mutex_);
    return isLoudSpeak_;
}
void CallManager::setIsLoudSpeak(bool v)
{
    std::lock_guard lk(mutex_);
    isLoudSpeak_ = v;
}
QString CallManager::ringFilePath() const
{
    std::lock_guard lk(mutex_);
    return ringFilepath_;
}
bool CallManager::ringPlaying() const
{
    std::lock_guard lk(mutex_);
    return ringPlaying_;
}

void CallManager::setMediaEngineFactory(MediaEngineFactory factory)
{
    std::lock_guard lk(mutex_);
    factory_ = std::move(factory);
}

bool CallManager::sp_start()
{
    MediaEngineFactory factory;
    {
        std::lock_guard lk(mutex_);
        factory = factory_;
    }
    qm_media_engine::MediaEngineInterface* engine = factory ? factory() : new MirnEngine();
    engine_ = engine;
    if (linphonec_set_media_engine(engine) != 0) {
        qCWarning(lcCall) << "媒体引擎加载失败，请检查！";
        return false;
    }
    linphonec_set_event_callback(&CallManager::CallManagerEventCallback);
    // The voice engine opens the sound devices through PortAudio: its libraries' probing
    // stays off the terminal.
    SoundDevices::quietLibraries();
    // A faster voice proxy drops the registration through this account, never mid-call.
    SelectVPSController::shareInstance().setVoiceAccount(this);
    // A second start ends the first engine, joining its event thread.
    stoppingEngine(true);
    const int started = linphonec_start(nullptr, platform().toUtf8().constData(), name().toUtf8().constData(),
                                        version().toUtf8().constData());
    stoppingEngine(false);
    // The packaged ring-back tone; a wave file where the package has no MP3 one.
    QString ring = Resources::pathForResource(QStringLiteral("CallDailling"), QStringLiteral("mp3"));
    if (ring.isEmpty())
        ring = Resources::pathForResource(QStringLiteral("CallDailling"), QStringLiteral("wav"));
    qCInfo(lcCall).noquote() << QStringLiteral("ringFilePath:%1").arg(ring);
    setRingFilePath(ring);
    return started == 0;
}

bool CallManager::sp_register_login()
{
    const QString server = server_addr(), uid = userId(), pwd = userPwd(), display = userDisplay();
    const int flag = bRegisterFlag();
    // The password (an MD5 of the account's password) is a credential: it never reaches
    // the log, only whether one is set.
    qCInfo(lcCall).noquote() << QStringLiteral("server_addr = %1, u_id = %2, u_pwd = %3, u_display = %4, flag = %5")
                                    .arg(server, uid, pwd.isEmpty() ? QString() : QStringLiteral("<hidden>"),
                                         display, QString::number(flag));
    const QByteArray s = server.toUtf8(), u = uid.toUtf8(), p = pwd.toUtf8(), d = display.toUtf8();
    // A text never set is nil in the account record: the engine refuses it.
    return linphonec_register(server.isNull() ? nullptr : s.constData(), uid.isNull() ? nullptr : u.constData(),
                              pwd.isNull() ? nullptr : p.constData(), display.isNull() ? nullptr : d.constData(),
                              flag)
           == 0;
}

bool CallManager::sp_is_registered()
{
    return linphonec_get_register_state() == ENGINE_REGISTER_OK;
}

bool CallManager::sp_call_phone(const QString& number)
{
    if (number.isEmpty()) {
        tcpDirectCallErrorWithNotifyName(QStringLiteral("callFailed"), -1, QStringLiteral("号码格式错误"));
        return false;
    }
    setCallNumber(number);
    if (sp_is_registered()) {
        Scheduler::shared().runOnMainAndWait([this] { openOrCloseRing(true); });
        setIsCalling(true);
        return linphonec_call(number.toUtf8().constData()) == 0;
    }
    if (sp_register_login()) {
        // The caller places the call once the registration has come through.
        setIsCalling(true);
        return true;
    }
    setIsCalling(false);
    tcpDirectCallErrorWithNotifyName(QStringLiteral("callFailed"), -1, QStringLiteral("呼叫失败"));
    return false;
}

bool CallManager::sp_hangup_call()
{
    setIsCalling(false);
    const bool ok = linphonec_hangup() == 0;
    callEnded();
    return ok;
}

bool CallManager::sp_send_DTMF(char key)
{
    return linphonec_send_dtmf(key) == 0;
}

bool CallManager::sp_set_mute(bool mute)
{
    return linphonec_set_mute(mute) == 0;
}

bool CallManager::sp_set_handsfree(bool on)
{
    setIsLoudSpeak(on);
    // Play-and-record with the route to the loudspeaker (YES) or the default route (NO).
    SoundPlayer::shared().setLoudSpeaker(on);
    return true;
}

bool CallManager::sp_unregister()
{
    if (!sp_is_registered())
        return true;
    return linphonec_unregister() == 0;
}

bool CallManager::sp_destory()
{
    stoppingEngine(true);
    const bool ok = linphonec_destroy() == 0;
    stoppingEngine(false);
    linphonec_clear_media_engine();
    delete engine_;
    engine_ = nullptr;
    return ok;
}

bool CallManager::sp_set_logLevel(int level, const QString& path)
{
    const QByteArray p = path.toUtf8();
    return linphonec_set_log(level, path.isNull() ? nullptr : p.constData()) == 0;
}

void CallManager::setRingFilePath(const QString& path)
{
    bool stop = false;
    {
        std::lock_guard lk(mutex_);
        ringFilepath_ = path;
        stop = ringPlaying_;
        ringPlaying_ = false;
        hasPlayer_ = !path.isEmpty() && QFileInfo::exists(path);
    }
    if (stop)
        SoundPlayer::shared().stop();
}

void CallManager::openOrCloseRing(bool on)
{
    QString path;
    {
        std::lock_guard lk(mutex_);
        if (!hasPlayer_)
            return;
        if (on == ringPlaying_)
            return; // already playing (or already quiet): never restarted
        path = ringFilepath_;
    }
    if (on) {
        const QFileInfo f(path);
        const bool playing = SoundPlayer::shared().playLongResource(f.completeBaseName(), f.suffix(), -1, 1.0);
        std::lock_guard lk(mutex_);
        ringPlaying_ = playing;
    } else {
        SoundPlayer::shared().stop();
        std::lock_guard lk(mutex_);
        ringPlaying_ = false;
    }
}

void CallManager::ringOnMain(bool on)
{
    Scheduler& scheduler = Scheduler::shared();
    if (scheduler.isMainThread()) {
        openOrCloseRing(on);
        return;
    }
    // Waits for the main thread as the call screen expects (the tone changed before the
    // notification that follows is handled), but not while the main thread joins this
    // thread to end or restart the engine: it would never come round to the change.
    auto done = std::make_shared<bool>(false);
    scheduler.runOnMain([this, on, done] {
        openOrCloseRing(on);
        {
            std::lock_guard lk(ringWaitMutex_);
            *done = true;
        }
        ringWaitCv_.notify_all();
    });
    std::unique_lock lk(ringWaitMutex_);
    ringWaitCv_.wait(lk, [&] { return *done || enginesStopping_ > 0; });
}

void CallManager::stoppingEngine(bool begins)
{
    {
        std::lock_guard lk(ringWaitMutex_);
        enginesStopping_ += begins ? 1 : -1;
    }
    ringWaitCv_.notify_all();
}

QString CallManager::errMsgWithErrorCode(int code)
{
    switch (code) {
    case 402:
        return QStringLiteral("您当前账户余额不足.");
    case 403:
        return QStringLiteral("服务器拒绝，请稍后重新拨打。");
    case 404:
        return QStringLiteral("请检查被叫号码，请稍后重新拨打。");
    case 407:
        return QStringLiteral("您的账户或密码错误，请查证之后再拨。");
    case 408:
    case 480:
        return QStringLiteral("您拨的号码暂时未能接通，请稍后重新拨打。");
    case 486:
        return QStringLiteral("您拨打的用户正忙，请稍后重新拨打。");
    case 487:
        return QStringLiteral("您已经取消了呼叫。");
    case 502:
        return QStringLiteral("您的账户已被冻结，请联系客服。");
    default:
        return QStringLiteral("您拨打的号码未能接通，请稍后重新拨打。");
    }
}

void CallManager::tcpDirectCallErrorWithNotifyName(const QString& name, int reasonCode, const QString& description)
{
    const QString desc = description.isEmpty() ? errMsgWithErrorCode(reasonCode) : description;
    NotificationCenter::defaultCenter().post(name, nullptr,
                                             QVariantMap{{QStringLiteral("reason"), reasonCode},
                                                         {QStringLiteral("desc"), desc}});
}

bool CallManager::isCallInProgress()
{
    return isCalling();
}

void CallManager::afterCurrentCall(std::function<void()> fn)
{
    {
        std::lock_guard lk(mutex_);
        if (isCalling_) {
            afterCall_.push_back(std::move(fn));
            return;
        }
    }
    Scheduler::shared().runOnMain(std::move(fn));
}

// A failure ends the call, before or after it connected: it never looks like a call in
// progress, and work that waited for the call's end runs.
void CallManager::failedCall(int code, const QString& desc)
{
    setIsCalling(false);
    tcpDirectCallErrorWithNotifyName(QStringLiteral("callFailed"), code, desc);
    callEnded();
}

void CallManager::callEnded()
{
    std::vector<std::function<void()>> pending;
    {
        std::lock_guard lk(mutex_);
        pending.swap(afterCall_);
    }
    for (auto& fn : pending)
        Scheduler::shared().runOnMain(std::move(fn));
    // What the call freed (in the arenas of the threads that ran it) goes back to the
    // system instead of staying with the client until the next call.
    Scheduler::shared().after(kGiveBackAfterCallMs, [] { malloc_trim(0); });
}

void CallManager::CallManagerEventCallback(engine_event_type type, engine_call_state state, const char* text, int code)
{
    // A missing text stays null (the 405 case tells it from an empty one).
    shareInstance().onEvent(type, state, text != nullptr ? QString::fromUtf8(text, qsizetype(strlen(text))) : QString(),
                            code);
}

void CallManager::onEvent(engine_event_type type, engine_call_state state, const QString& text, int code)
{
    qCInfo(lcCall).noquote() << QStringLiteral("event_type = %1, event_state = %2, strDescription = %3, reason = %4")
                                    .arg(int(type))
                                    .arg(int(state))
                                    .arg(text)
                                    .arg(code);
    // The engine found no microphone to send from: said once, not at every call.
    constexpr int kUplinkDeviceFailed = 5;
    if (type == ENGINE_EVENT_UPLINK_FAILURE && code == kUplinkDeviceFailed)
        SoundDevices::reportMissing();
    const QString failed = QStringLiteral("callFailed");
    if (type == ENGINE_EVENT_CALL_END) {
        if (code == ENGINE_END_BY_PEER || code == ENGINE_END_MEDIA_TIMEOUT || code == ENGINE_END_DECLINED) {
            ringOnMain(false);
            setIsCalling(false);
            tcpDirectCallErrorWithNotifyName(failed, code, QString());
        }
        // Whatever ended it, the call is over: work that waited for it may run. A call
        // ended from this side was already marked not calling by the hang-up.
        if (!isCalling())
            callEnded();
        return;
    }
    if (type == ENGINE_EVENT_CALL_PROGRESS) {
        switch (code) {
        case 183:
            return;
        case 180:
            ringOnMain(false);
            tcpDirectCallErrorWithNotifyName(QStringLiteral("callRing"), 180, QStringLiteral("连接中..."));
            return;
        case 200:
            ringOnMain(false);
            tcpDirectCallErrorWithNotifyName(QStringLiteral("callConnect"), 200, QStringLiteral("通话建立"));
            return;
        case 405: {
            ringOnMain(false);
            QString desc = text;
            if (desc.isNull() || desc.contains(QStringLiteral("Need to bind phone")))
                desc = QStringLiteral("您超过体验拨打次数，请绑定手机再拨打");
            failedCall(405, desc);
            return;
        }
        default:
            ringOnMain(false);
            failedCall(code, QString());
            return;
        }
    }
    if (type == ENGINE_EVENT_REGISTRATION && (code == 403 || code == 503 || code == 408))
        tcpDirectCallErrorWithNotifyName(QStringLiteral("callRegisterFailed"), code, QStringLiteral("注册失败"));
}
