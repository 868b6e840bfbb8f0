#include "window/notices.h"

#include "platform/systemmessage.h"

#include <QFileInfo>

namespace notices {

namespace {

// What the system said; else its words for the code, with the code, which
// is what a search or a support desk goes by.
QString systemText(const filereplace::Failure &failure)
{
    if (!failure.systemMessage.isEmpty())
        return failure.systemMessage;
    const QString code = QStringLiteral("系统错误代码 %1").arg(failure.systemCode);
    const QString words = systemmessage::text(failure.systemCode);
    return words.isEmpty() ? code : words + QStringLiteral("，") + code;
}

} // namespace

QString readFailure(const QString &path, const fileio::ReadFailure &failure)
{
    using Reason = fileio::ReadFailure::Reason;
    switch (failure.reason) {
    case Reason::None:
    case Reason::SizeRefused: // the caller's own words
        break;
    case Reason::NotFound:
        return QStringLiteral("文件不存在：%1").arg(path);
    case Reason::NotAFile:
        return QStringLiteral("所选路径不是普通文件，无法导入：%1").arg(path);
    case Reason::CannotOpen:
        return QStringLiteral("无法打开文件：%1（%2）").arg(path, failure.systemMessage);
    case Reason::ReadError:
        return QStringLiteral("读取文件出错：%1（%2）").arg(path, failure.systemMessage);
    case Reason::Changed:
        return QStringLiteral("文件在导入时被其他程序改动了，无法导入：%1").arg(path);
    case Reason::LineTooLong:
        return QStringLiteral("文件中有一行超过 %1 字节，无法导入：%2").arg(csvformat::kMaxLineBytes).arg(path);
    case Reason::OutOfMemory:
        return QStringLiteral("内存不足，无法导入：%1").arg(path);
    }
    return QString();
}

QString saveFailure(const QString &path, const filereplace::Failure &failure)
{
    using filereplace::Reason;
    QString why;
    switch (failure.reason) {
    case Reason::None:
        return QString();
    case Reason::NoFolder:
        why = QStringLiteral("文件夹不存在");
        break;
    case Reason::CannotCreate:
        why = QStringLiteral("无法在该文件夹中新建文件");
        break;
    case Reason::IsFolder:
        why = QStringLiteral("所选路径是文件夹");
        break;
    case Reason::DiskFull:
        why = QStringLiteral("磁盘空间不足");
        break;
    case Reason::NoPermission:
        why = QStringLiteral("没有写入权限，或文件是只读的");
        break;
    case Reason::ReadOnly:
        why = QStringLiteral("文件是只读的；请在其属性中取消“只读”后再保存");
        break;
    case Reason::OldFileHeld:
        why = QStringLiteral("文件正被其他程序打开，例如 Excel；请关闭它后再保存");
        break;
    case Reason::NewFileHeld:
        why = QStringLiteral("刚写好的新文件一直被其他程序占用，例如杀毒软件或同步程序；请稍后再保存");
        break;
    case Reason::OutOfMemory:
        why = QStringLiteral("内存不足");
        break;
    case Reason::DataRefused:
        why = QStringLiteral("磁盘或网络共享没有接受写入的数据：%1").arg(systemText(failure));
        break;
    case Reason::System:
        why = systemText(failure);
        break;
    }
    QString notice;
    switch (failure.step) {
    case filereplace::Step::Open:
        notice = QStringLiteral("无法写入文件：%1（%2）");
        break;
    case filereplace::Step::Write:
        notice = QStringLiteral("写入文件出错：%1（%2）");
        break;
    case filereplace::Step::Place:
        notice = QStringLiteral("无法保存文件：%1（%2）");
        break;
    }
    notice = notice.arg(path, why);
    if (!failure.oldKeptAs.isEmpty())
        notice += QStringLiteral("。原文件已不在该位置，已改名为 %1").arg(failure.oldKeptAs);
    else if (!failure.keptAs.isEmpty())
        notice += QStringLiteral("。原文件已不在该位置");
    if (!failure.keptAs.isEmpty()) {
        notice
            += QStringLiteral("；表格已完整保存在 %1，请把它改名为 %2").arg(failure.keptAs, QFileInfo(path).fileName());
    }
    if (!failure.leftBehind.isEmpty()) {
        notice += QStringLiteral("。临时文件 %1 仍被其他程序占用，未能删除，可在稍后自行删除").arg(failure.leftBehind);
    }
    return notice;
}

QString saveFailure(const QString &path, const textsave::Failure &failure)
{
    if (failure.file.failed())
        return saveFailure(path, failure.file);
    if (failure.unencodable)
        return QStringLiteral("表格中有无法用 UTF-8 或 GBK 保存的字符，无法保存：%1").arg(path);
    return QString();
}

} // namespace notices
