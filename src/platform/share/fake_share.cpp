#include "platform/share/fake_share.h"

namespace tunora {

Task<QString> FakeShareInterface::shareFile(QByteArray bytes, QString fileName) {
    if (failure) {
        throw ShareError(*failure);
    }
    files.push_back({std::move(bytes), std::move(fileName)});
    co_return answer;
}

Task<QString> FakeShareInterface::shareLink(QString link) {
    if (failure) {
        throw ShareError(*failure);
    }
    links.append(std::move(link));
    co_return answer;
}

Task<std::optional<QString>> FakeFilePicker::pickFile(QString startFolder, QStringList extensions) {
    requests.push_back({std::move(startFolder), std::move(extensions)});
    co_return pick;
}

}  // namespace tunora
