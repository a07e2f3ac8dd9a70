#pragma once

#include "call/VoiceAccount.h"
#include "engine/api/engine_event.h"

#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace qm_media_engine {
class MediaEngineInterface;
}

// The application's one door to the call engine: account data for the registration,
// the engine's start, calls, hang-up, DTMF, mute and loudspeaker, the ring tone while a
// direct call is set up, and the engine's events turned into the notifications
// "callRing", "callConnect", "callFailed" and "callRegisterFailed" (posted on the
// engine's event thread with {"reason": code, "desc": text}).
class CallManager final : public VoiceAccount {
public:
    static CallManager& shareInstance();

    // Account and client data (each read and written whole, under a lock).
    QString platform() const;
    void setPlatform(const QString& v);
    QString name() const;
    void setName(const QString& v);
    QString version() const;
    void setVersion(const QString& v);
    QString server_addr() const;
    void setServer_addr(const QString& v);
    QString userId() const;
    void setUserId(const QString& v);
    QString userPwd() const;
    void setUserPwd(const QString& v);
    QString userDisplay() const;
    void setUserDisplay(const QString& v);
    int bRegisterFlag() const;
    void setBRegisterFlag(int v);
    QString callNumber() const;
    void setCallNumber(const QString& v);
    bool isCalling() const;
    void setIsCalling(bool v);
    bool isLoudSpeak() const;
    void setIsLoudSpeak(bool v);
    QString ringFilePath() const;

    bool sp_start();
    bool sp_register_login();
    bool sp_is_registered() override;
    bool sp_call_phone(const QString& number);
    bool sp_hangup_call();
    bool sp_send_DTMF(char key);
    bool sp_set_mute(bool mute);
    bool sp_set_handsfree(bool on);
    bool sp_unregister() override;
    bool sp_destory();
    bool sp_set_logLevel(int level, const QString& path);

    void setRingFilePath(const QString& path);
    // Starts (YES) or stops (NO) the ring tone; on the main thread only.
    void openOrCloseRing(bool on);
    bool ringPlaying() const;

    static QString errMsgWithErrorCode(int code);
    static void tcpDirectCallErrorWithNotifyName(const QString& name, int reasonCode, const QString& description);

    // VoiceAccount: an unregistration asked for during a call waits for its end.
    bool isCallInProgress() override;
    void afterCurrentCall(std::function<void()> fn) override;

    // The media engine that sp_start creates (the voice engine's by default). Tests and
    // tools put their own in; the factory owns nothing, the manager owns what it returns.
    using MediaEngineFactory = std::function<qm_media_engine::MediaEngineInterface*()>;
    void setMediaEngineFactory(MediaEngineFactory factory);
    qm_media_engine::MediaEngineInterface* mediaEngine() const { return engine_; }

    // The engine's event callback (the engine calls it on its event thread).
    static void CallManagerEventCallback(engine_event_type type, engine_call_state state, const char* text, int code);

private:
    CallManager();
    ~CallManager() override;
    CallManager(const CallManager&) = delete;
    CallManager& operator=(const CallManager&) = delete;

    void onEvent(engine_event_type type, engine_call_state state, const QString& text, int code);
    void ringOnMain(bool on);
    // Around ending or restarting the engine on the main thread (begins: true, then false).
    void stoppingEngine(bool begins);
    void callEnded();
    void failedCall(int code, const QString& desc);

    mutable std::mutex mutex_;
    QString platform_, name_, version_, serverAddr_, userId_, userPwd_, userDisplay_, callNumber_;
    int bRegisterFlag_ = 1;
    bool isCalling_ = false;
    bool isLoudSpeak_ = false;
    QString ringFilepath_;
    bool hasPlayer_ = false;
    bool ringPlaying_ = false;
    std::vector<std::function<void()>> afterCall_;
    MediaEngineFactory factory_;
    qm_media_engine::MediaEngineInterface* engine_ = nullptr;
    // The event thread's wait for the ring tone's change on the main thread.
    std::mutex ringWaitMutex_;
    std::condition_variable ringWaitCv_;
    int enginesStopping_ = 0;
};
