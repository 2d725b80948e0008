#include "platform/share/fake_share.h"

namespace tunora {

// QCoro's Task moves from a non-const lvalue given to co_return: the answers
// are returned as copies, so that they hold for every share to come.

Task<QString> FakeShareInterface::shareFile(QByteArray bytes, QString fileName) {
    if (failure) {
        throw ShareError(*failure);
    }
    files.push_back({std::move(bytes), std::move(fileName)});
    co_return QString(answer);
}

Task<QString> FakeShareInterface::shareLink(QString link) {
    if (failure) {
        throw ShareError(*failure);
    }
    links.append(std::move(link));
    co_return QString(answer);
}

Task<std::optional<QString>> FakeFilePicker::pickFile(QString startFolder, QStringList extensions) {
    requests.push_back({std::move(startFolder), std::move(extensions)});
    co_return std::optional<QString>(pick);
}

}  // namespace tunora
