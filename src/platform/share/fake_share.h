#pragma once

// Stand-ins for the share interface and the file picker in tests: they
// answer as they are told and record what they were asked.

#include "platform/share/share.h"

#include <vector>

namespace tunora {

class FakeShareInterface : public ShareInterface {
  public:
    struct SharedFile {
        QByteArray bytes;
        QString fileName;
    };

    // The result of the shares to come (kShareSuccess by default).
    QString answer = kShareSuccess;
    // When set, every share fails with ShareError of this text.
    std::optional<QString> failure;

    std::vector<SharedFile> files;
    QStringList links;

    Task<QString> shareFile(QByteArray bytes, QString fileName) override;
    Task<QString> shareLink(QString link) override;
};

class FakeFilePicker : public FilePicker {
  public:
    struct Request {
        QString startFolder;
        QStringList extensions;
    };

    // The file the next picks give; nothing: the user cancels.
    std::optional<QString> pick;
    std::vector<Request> requests;

    Task<std::optional<QString>> pickFile(QString startFolder, QStringList extensions) override;
};

}  // namespace tunora
