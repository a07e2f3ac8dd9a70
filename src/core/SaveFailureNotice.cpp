/*
 * Tells the user once per process that settings could not be saved. install() registers a callback
 * with DictionaryWriter; on the first failure it builds the text through messageOf() and
 * reasonOf(), then shows the box on the main thread.
 */
#include "core/SaveFailureNotice.h"

#include "core/PublicFunction.h"
#include "platform/Resources.h"
#include "platform/Scheduler.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace SaveFailureNotice {

QString reasonOf(int code, const QString& folder, const QString& systemText)
{
    const QString where = QDir::toNativeSeparators(folder);
    switch (code) {
    case ENOSPC:
        return QStringLiteral("磁盘已满（%1）").arg(where);
    case EDQUOT:
        return QStringLiteral("磁盘配额已用完（%1）").arg(where);
    case EROFS:
        return QStringLiteral("%1 所在的磁盘只能读取，不能写入").arg(where);
    case EACCES:
    case EPERM:
        return QStringLiteral("没有写入 %1 的权限").arg(where);
    case ENOENT:
        return QStringLiteral("文件夹 %1 已不存在").arg(where);
    case EIO:
        return QStringLiteral("磁盘读写出错（%1）").arg(where);
    default:
        break;
    }
    // The given system text comes first, then the text for the code, and "unknown" only when both
    // are missing.
    const QString text = !systemText.isEmpty() ? systemText
                         : code != 0           ? QString::fromLocal8Bit(std::strerror(code))
                                               : QStringLiteral("未知原因");
    // Both texts go in with one arg() call, so a "%1" inside a path isn't replaced.
    return QStringLiteral("%1（%2）").arg(text, where);
}

QString messageOf(const DictionaryWriter::Failure& failure)
{
    const QString folder = QFileInfo(failure.path).absolutePath();
    const QString reason =
        reasonOf(failure.code, folder, failure.code == 0 ? failure.error : QString());
    return QStringLiteral("设置无法保存：%1。刚才的更改仍保留在客户端里，磁盘能写入后会自动保存；"
                          "在此之前退出客户端，这些更改将会丢失。")
        .arg(reason);
}

void install()
{
    DictionaryWriter::setFailureNotice([](const DictionaryWriter::Failure& failure) {
        static std::atomic<bool> told{false};
        // exchange() reads and sets in one step, so of two failures at once only one passes. The
        // flag is never reset.
        if (told.exchange(true))
            return;
        const QString message = messageOf(failure);
        // The lambda copies the finished message, so it doesn't depend on `failure` outliving this
        // call.
        Scheduler::shared().runOnMain([message] {
            PublicFunction::ShowMessageBox(kAlertTag, Resources::localized("tip"), message,
                                           Resources::localized("me_know"), nullptr);
        });
    });
}

} // namespace SaveFailureNotice
